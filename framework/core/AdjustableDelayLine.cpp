/*
 * Sizes, zeroes and releases the circular buffer that `push` reads and writes; `init` comes first,
 * since without a buffer nothing is delayed.
 */
#include "framework/core/AdjustableDelayLine.hpp"

#include <algorithm>

namespace VeloraCore {

void AdjustableDelayLine::init(double rate, double longestMs) {
    sampleRate = rate;
    maxDelayMs = longestMs;
    // 44100 Hz and 10 ms give 441 slots; at least one slot is kept for very short delays.
    capacity = std::max<std::int32_t>(1, static_cast<std::int32_t>(rate * longestMs / 1000.0));
    buffer = std::make_unique<float[]>(static_cast<std::size_t>(capacity));
    writeIndex = 0;
    readPosition = capacity - 1;
    feedback = 0.0f;
    lastOutput = 0.0f;
}

void AdjustableDelayLine::clear() noexcept {
    if (buffer) std::fill_n(buffer.get(), capacity, 0.0f);
    lastOutput = 0.0f;
}

void AdjustableDelayLine::deinit() noexcept {
    buffer.reset();
    capacity = 0;
    writeIndex = 0;
    readPosition = 0.0;
}

} // namespace VeloraCore
