#include "platform/avfaudio/PeakLimiterDSP.hpp"

#include "platform/avfaudio/NodeFullRendering.hpp"
#include "platform/foundation/VectorMath.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace platform {

namespace {

// One step of the gain: down at once to a lower smoothed gain, up towards a higher one.
inline float follow(float envelope, float smoothed, float recovery) noexcept {
    return smoothed < envelope ? smoothed : envelope + (smoothed - envelope) * recovery;
}

// Calls `run(slot, offset, count)` for the one or two stretches of a ring of `size` slots that
// `frames` frames from position `start` cover, `offset` counting from the first frame.
template <typename Run>
inline void forEachStretch(std::uint32_t start, std::uint32_t frames, std::uint32_t size, Run&& run) noexcept {
    const std::uint32_t slot = start & (size - 1);
    const std::uint32_t first = std::min(frames, size - slot);
    run(slot, 0u, first);
    if (first < frames) run(0u, first, frames - first);
}

} // namespace

std::uint32_t PeakLimiterDSP::lookAheadFrames(float attackSeconds, double sampleRate) noexcept {
    const float attack = std::clamp(attackSeconds, kParameters[attackTime].minimum, kParameters[attackTime].maximum);
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(attack * sampleRate)));
}

void PeakLimiterDSP::prepare(int channelCount, double sampleRate, std::uint32_t) {
    channels_ = std::max(channelCount, 1);
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100.0;
    decayFrom_ = std::numeric_limits<float>::quiet_NaN(); // the recovery follows the rate
    const auto longest = static_cast<std::uint32_t>(std::ceil(kParameters[attackTime].maximum * sampleRate_)) + 2;
    const std::uint32_t size = std::bit_ceil(longest);
    mask_ = size - 1;
    delay_.assign(std::size_t{size} * static_cast<std::size_t>(channels_), 0.0f);
    held_.assign(size, 1.0f);
    minIndex_.assign(size, 0);
    minValue_.assign(size, 1.0f);
    reset();
}

void PeakLimiterDSP::reset() noexcept {
    std::fill(delay_.begin(), delay_.end(), 0.0f);
    envelope_ = 1.0f;
    lookahead_ = 0;
}

void PeakLimiterDSP::restartWindows(std::uint32_t lookahead) noexcept {
    // The windows restart holding the present gain, so a new attack time does not jump the gain.
    lookahead_ = lookahead;
    position_ = 0;
    std::fill(held_.begin(), held_.end(), envelope_);
    heldSum_ = static_cast<double>(envelope_) * (lookahead + 1);
    minHead_ = minTail_ = 0;
    unityRun_ = envelope_ == 1.0f ? lookahead + 1 : 0;
}

std::uint32_t PeakLimiterDSP::silentInputTailFrames(std::span<const float> values) const noexcept {
    // (1 - recovery)^n < 1e-7 for n above ln(1e7) ≈ 16.2 decay times.
    const double recovery = 17.0 * std::max(values[decayTime], 0.001f) * sampleRate_;
    return mask_ + 1 + static_cast<std::uint32_t>(std::ceil(recovery));
}

void PeakLimiterDSP::skipFrames(std::span<const float>, std::uint32_t frames) noexcept {
    // Rung out, the line holds zeros, every window holds unity and the running minimum holds
    // one candidate, the last frame's: only the frame count moves on.
    if (delay_.empty() || lookahead_ == 0) return;
    position_ += frames;
    if (minTail_ != minHead_) minIndex_[(minTail_ - 1) & mask_] = position_ - 1;
    unityRun_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{unityRun_} + frames, mask_ + 1));
}

bool PeakLimiterDSP::processAtRest(float pre, float recovery, const float* const* input, float* const* output,
                                   std::uint32_t frames) noexcept {
    // Every frame of such a block needs unity: the running minimum stays one candidate of 1, the
    // average's window stays all 1 (so its sum only moves when renewed, to the window's length),
    // and the gain, a fixed point of its own step towards 1, stays.
    const std::uint32_t window = lookahead_ + 1;
    const double average = 1.0 / window;
    if (unityRun_ < window || minTail_ - minHead_ != 1 || minValue_[minHead_ & mask_] != 1.0f) return false;
    if (static_cast<float>(heldSum_ * average) != 1.0f || static_cast<float>(window * average) != 1.0f)
        return false;
    if (follow(envelope_, 1.0f, recovery) != envelope_) return false;
    if (frames > ~position_) return false; // the frame count wraps within the block: the loop takes it
    for (int c = 0; c < channels_; ++c) {
        float largest = 0.0f;
        vDSP_maxmgv(input[c], 1, &largest, frames);
        if (largest * pre > 1.0f) return false; // |x|·pre rounds as |x·pre| does, and grows with |x|
    }

    const std::uint32_t size = mask_ + 1;
    const float gain = envelope_, low = -1.0f, high = 1.0f;
    // Stretches short enough that writing one's input never overwrites what it reads back.
    const std::uint32_t stretch = size - lookahead_;
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(stretch, frames - done);
        const std::uint32_t start = position_ + done;
        for (int c = 0; c < channels_; ++c) {
            float* const line = delay_.data() + std::size_t{static_cast<std::uint32_t>(c)} * size;
            const float* const x = input[c] + done;
            forEachStretch(start, n, size, [&](std::uint32_t slot, std::uint32_t at, std::uint32_t count) {
                vDSP_vsmul(x + at, 1, &pre, line + slot, 1, count);
            });
        }
        for (int c = 0; c < channels_; ++c) {
            const float* const line = delay_.data() + std::size_t{static_cast<std::uint32_t>(c)} * size;
            float* const y = output[c] + done;
            forEachStretch(start - lookahead_, n, size, [&](std::uint32_t slot, std::uint32_t at, std::uint32_t count) {
                vDSP_vsmul(line + slot, 1, &gain, y + at, 1, count);
                vDSP_vclip(y + at, 1, &low, &high, y + at, 1, count);
            });
        }
        done += n;
    }

    const std::uint32_t first = position_;
    position_ += frames;
    minIndex_[(minTail_ - 1) & mask_] = position_ - 1;
    if (window - 1 - first % window < frames) heldSum_ = static_cast<double>(window); // renewed in the block
    unityRun_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{unityRun_} + frames, size));
    return true;
}

void PeakLimiterDSP::process(std::span<float> values, const float* const* input, float* const* output,
                             std::uint32_t frames) noexcept {
    if (delay_.empty()) return;
    // The ring holds the longest attack the parameter allows; the bound only guards it.
    const std::uint32_t lookahead = std::min(lookAheadFrames(values[attackTime], sampleRate_), mask_ - 1);
    if (lookahead != lookahead_) restartWindows(lookahead);
    if (!(values[preGain] == preGainFrom_)) {
        preGainFrom_ = values[preGain];
        pre_ = std::pow(10.0f, values[preGain] / 20.0f);
    }
    if (!(values[decayTime] == decayFrom_)) {
        decayFrom_ = values[decayTime];
        recovery_ = 1.0f - std::exp(-1.0f / (std::max(values[decayTime], 0.001f) * static_cast<float>(sampleRate_)));
    }
    const float pre = pre_;
    const float recovery = recovery_;
    const std::uint32_t window = lookahead + 1;
    const double average = 1.0 / window;
    const std::uint32_t size = mask_ + 1;
    if (!NodeFullRendering::isOn() && processAtRest(pre, recovery, input, output, frames)) return;

    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint32_t n = position_++;
        const std::uint32_t slot = n & mask_;
        float peak = 0.0f;
        for (int c = 0; c < channels_; ++c) {
            const float x = input[c][f] * pre;
            delay_[std::size_t{static_cast<std::uint32_t>(c)} * size + slot] = x;
            peak = std::max(peak, std::fabs(x));
        }
        const float needed = peak > 1.0f ? 1.0f / peak : 1.0f;

        // Running minimum of the needed gain over the last `window` frames.
        while (minTail_ != minHead_ && minValue_[(minTail_ - 1) & mask_] >= needed) --minTail_;
        minIndex_[minTail_ & mask_] = n;
        minValue_[minTail_ & mask_] = needed;
        ++minTail_;
        while (n - minIndex_[minHead_ & mask_] >= window) ++minHead_;
        const float minimum = minValue_[minHead_ & mask_];

        // Moving average of the minimum over the same window.
        const std::uint32_t heldSlot = n % window;
        heldSum_ += static_cast<double>(minimum) - held_[heldSlot];
        held_[heldSlot] = minimum;
        if (heldSlot == window - 1) { // renew the sum exactly once per window against drift
            double sum = 0.0;
            for (std::uint32_t i = 0; i < window; ++i) sum += held_[i];
            heldSum_ = sum;
        }
        const float smoothed = static_cast<float>(heldSum_ * average);
        unityRun_ = minimum == 1.0f ? std::min(unityRun_ + 1, size) : 0;

        envelope_ = follow(envelope_, smoothed, recovery);

        const std::uint32_t readSlot = (n - lookahead) & mask_;
        for (int c = 0; c < channels_; ++c) {
            const float y = delay_[std::size_t{static_cast<std::uint32_t>(c)} * size + readSlot] * envelope_;
            output[c][f] = std::clamp(y, -1.0f, 1.0f); // the ceiling holds whatever rounding did
        }
    }
}

} // namespace platform
