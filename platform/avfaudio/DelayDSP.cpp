/*
 * Renders a feedback delay with one circular line per channel, all stored in a single vector and
 * sharing one write position. Each sample is read back between two neighbours, low-passed, mixed
 * into the output and fed back into the line. Control must go through prepare first, since it
 * sizes the storage that reset clears and process uses.
 */
#include "platform/avfaudio/DelayDSP.hpp"

#include "platform/avfaudio/EngineSupport.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace platform {

void DelayDSP::prepare(int channelCount, double sampleRate, std::uint32_t) {
    channels_ = std::max(channelCount, 1);
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100.0;
    const auto longest = static_cast<std::uint32_t>(std::ceil(2.0 * sampleRate_)) + 4;
    // A power-of-two size lets a mask wrap the indices: at 44100 Hz, 88204 rounds up to 131072,
    // giving mask 131071.
    mask_ = std::bit_ceil(longest) - 1;
    line_.assign(std::size_t{mask_ + 1} * static_cast<std::size_t>(channels_), 0.0f);
    lowPass_.assign(static_cast<std::size_t>(channels_), 0.0f);
    reset();
}

void DelayDSP::reset() noexcept {
    std::fill(line_.begin(), line_.end(), 0.0f);
    std::fill(lowPass_.begin(), lowPass_.end(), 0.0f);
    write_ = 0;
}

void DelayDSP::process(std::span<float> v, const float* const* input, float* const* output,
                       std::uint32_t frames) noexcept {
    if (line_.empty()) return;
    // Denormals flush to zero while the loop runs, so a decaying line never stalls it.
    const engine::DenormalGuard denormals;
    const float mix = v[wetDryMix] * 0.01f;
    const float gain = v[feedback] * 0.01f;
    const double cutoff = std::clamp<double>(v[lowPassCutoff], 10.0, 0.5 * sampleRate_);
    const auto a = static_cast<float>(1.0 - std::exp(-6.283185307179586 * cutoff / sampleRate_));
    // At least one frame back, so a read never lands on the slot this frame is about to write.
    const double delayFrames = std::clamp(v[delayTime] * sampleRate_, 1.0, static_cast<double>(mask_ - 2));
    const auto whole = static_cast<std::uint32_t>(delayFrames);
    const auto fraction = static_cast<float>(delayFrames - whole);
    const std::uint32_t size = mask_ + 1;

    for (int ch = 0; ch < channels_; ++ch) {
        float* line = line_.data() + std::size_t{static_cast<std::uint32_t>(ch)} * size;
        float state = lowPass_[static_cast<std::size_t>(ch)];
        const float* in = input[ch];
        float* out = output[ch];
        std::uint32_t w = write_;
        for (std::uint32_t f = 0; f < frames; ++f, ++w) {
            // A delay of 4.41 frames reads 4 and 5 back and weights them 0.59 and 0.41.
            const float newer = line[(w - whole) & mask_];
            const float older = line[(w - whole - 1) & mask_];
            const float delayed = newer + (older - newer) * fraction;
            state += a * (delayed - state);

            const float x = in[f];
            line[w & mask_] = x + gain * state;
            out[f] = x + mix * (state - x);
        }
        lowPass_[static_cast<std::size_t>(ch)] = std::fabs(state) < 1.0e-30f ? 0.0f : state;
    }
    // Advanced once, after every channel has started from the same position. Unsigned overflow is
    // harmless because the line size divides 2^32.
    write_ += frames;
}

} // namespace platform
