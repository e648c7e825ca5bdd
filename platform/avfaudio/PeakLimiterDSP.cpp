#include "platform/avfaudio/PeakLimiterDSP.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace platform {

std::uint32_t PeakLimiterDSP::lookAheadFrames(float attackSeconds, double sampleRate) noexcept {
    const float attack = std::clamp(attackSeconds, kParameters[attackTime].minimum, kParameters[attackTime].maximum);
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(attack * sampleRate)));
}

void PeakLimiterDSP::prepare(int channelCount, double sampleRate, std::uint32_t) {
    channels_ = std::max(channelCount, 1);
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100.0;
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
}

void PeakLimiterDSP::process(std::span<float> values, const float* const* input, float* const* output,
                             std::uint32_t frames) noexcept {
    if (delay_.empty()) return;
    // The ring holds the longest attack the parameter allows; the bound only guards it.
    const std::uint32_t lookahead = std::min(lookAheadFrames(values[attackTime], sampleRate_), mask_ - 1);
    if (lookahead != lookahead_) restartWindows(lookahead);
    const float pre = std::pow(10.0f, values[preGain] / 20.0f);
    const float recovery = 1.0f - std::exp(-1.0f / (std::max(values[decayTime], 0.001f) *
                                                   static_cast<float>(sampleRate_)));
    const std::uint32_t window = lookahead + 1;
    const double average = 1.0 / window;
    const std::uint32_t size = mask_ + 1;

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

        envelope_ = smoothed < envelope_ ? smoothed : envelope_ + (smoothed - envelope_) * recovery;

        const std::uint32_t readSlot = (n - lookahead) & mask_;
        for (int c = 0; c < channels_; ++c) {
            const float y = delay_[std::size_t{static_cast<std::uint32_t>(c)} * size + readSlot] * envelope_;
            output[c][f] = std::clamp(y, -1.0f, 1.0f); // the ceiling holds whatever rounding did
        }
    }
}

} // namespace platform
