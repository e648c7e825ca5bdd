/*
 * Adds reverberation to a block of samples: taps on a mono delay line give early reflections,
 * which feed eight recirculating, filtered delay lines together with the input. Buffers are sized
 * in prepare, and until then process returns without writing any output. Process recomputes
 * lengths, gains and taps itself when a timing value changes. All delay lines share one write
 * position, advanced once per frame, and one power-of-two size, so a mask wraps every index.
 */
#include "platform/avfaudio/ReverbDSP.hpp"

#include "platform/avfaudio/EngineSupport.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace platform {

void ReverbDSP::prepare(int channelCount, double sampleRate, std::uint32_t) {
    channels_ = std::max(channelCount, 1);
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100.0;
    mask_ = std::bit_ceil(static_cast<std::uint32_t>(std::ceil(sampleRate_)) + 4) - 1; // one second and more
    lines_.assign(std::size_t{mask_ + 1} * kLines, 0.0f);
    early_.assign(std::size_t{mask_ + 1}, 0.0f);
    // Lengths and gains are computed in samples at the old rate, so the next process must compute
    // them again.
    hasDesign_ = false;
    reset();
}

// Clears the sound but keeps the design, which depends only on the rate and the parameter values.
void ReverbDSP::reset() noexcept {
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    std::fill(early_.begin(), early_.end(), 0.0f);
    state_.fill(0.0f);
    write_ = 0;
}

void ReverbDSP::design(std::span<const float> v) noexcept {
    std::copy(v.begin() + minDelayTime, v.begin() + reflections + 1, designed_.begin());
    hasDesign_ = true;
    const double lo = std::min(v[minDelayTime], v[maxDelayTime]), hi = std::max(v[minDelayTime], v[maxDelayTime]);
    std::uint32_t previous = 0;
    for (int i = 0; i < kLines; ++i) {
        const double seconds = lo * std::pow(hi / lo, i / double(kLines - 1));
        // Whole lengths, each longer than the one before, so no two lines share a period.
        auto length = static_cast<std::uint32_t>(std::lround(seconds * sampleRate_));
        // With both delay times at 0.0001 s and 44100 Hz, each line rounds to 4 samples and the
        // lengths become 4 to 11.
        length = std::clamp<std::uint32_t>(std::max(length, previous + 1), 1, mask_ - 1);
        previous = length;
        length_[static_cast<std::size_t>(i)] = length;
        // A pass through the line must lose its share of 60 dB: 353 samples at 44100 Hz with a 1 s
        // decay give 10^(-0.024), about 0.946. The one-pole gain b / (1 - a) is then g0 at 0 Hz,
        // and b / (1 + a) is gn at half the rate.
        const double g0 = std::pow(10.0, -3.0 * length / (v[decayTimeAt0Hz] * sampleRate_));
        const double gn = std::pow(10.0, -3.0 * length / (v[decayTimeAtNyquist] * sampleRate_));
        const double a = (g0 - gn) / (g0 + gn);
        a_[static_cast<std::size_t>(i)] = static_cast<float>(a);
        b_[static_cast<std::size_t>(i)] = static_cast<float>(g0 * (1.0 - a));
    }
    taps_ = std::clamp(static_cast<int>(v[reflections]), 1, kMaximumTaps);
    std::uint32_t seed = 0x2545F491u;
    const double span = std::max(1.0, hi * sampleRate_);
    const float tapLevel = 1.0f / std::sqrt(static_cast<float>(taps_));
    for (int t = 0; t < taps_; ++t) {
        seed = seed * 1664525u + 1013904223u;
        const double where = (seed >> 8) / double(1u << 24);
        tapDelay_[static_cast<std::size_t>(t)] =
            std::clamp<std::uint32_t>(static_cast<std::uint32_t>(1 + where * span), 1, mask_ - 1);
        tapGain_[static_cast<std::size_t>(t)] = (seed & 1u) ? tapLevel : -tapLevel;
    }
}

void ReverbDSP::process(std::span<float> v, const float* const* input, float* const* output,
                        std::uint32_t frames) noexcept {
    if (lines_.empty()) return;
    const engine::DenormalGuard denormals;
    // Mix and gain are outside the compared range, so moving them costs no redesign.
    if (!hasDesign_ || !std::equal(designed_.begin(), designed_.end(), v.begin() + minDelayTime)) design(v);
    const float mix = v[dryWetMix] * 0.01f;
    const float wetGain = std::pow(10.0f, v[gain] / 20.0f) * 0.5f;
    const std::uint32_t size = mask_ + 1;
    const int last = channels_ - 1;

    for (std::uint32_t f = 0; f < frames; ++f) {
        const float left = input[0][f], right = input[last][f];
        const float mono = 0.5f * (left + right);
        early_[write_ & mask_] = mono;
        float earlyL = 0.0f, earlyR = 0.0f;
        // The unsigned subtraction may wrap: position 0 less 353, masked with 65535, reads slot
        // 65183.
        for (int t = 0; t < taps_; t += 2) earlyL += tapGain_[t] * early_[(write_ - tapDelay_[t]) & mask_];
        for (int t = 1; t < taps_; t += 2) earlyR += tapGain_[t] * early_[(write_ - tapDelay_[t]) & mask_];

        std::array<float, kLines> out;
        float sum = 0.0f;
        for (int i = 0; i < kLines; ++i) {
            const float delayed = lines_[std::size_t{static_cast<std::uint32_t>(i)} * size +
                                         ((write_ - length_[i]) & mask_)];
            state_[i] = b_[i] * delayed + a_[i] * state_[i];
            out[i] = state_[i];
            sum += state_[i];
        }
        // A lone 1 in one line returns 0.75 to itself and -0.25 to the other seven, so the energy
        // stays 1.
        const float reflect = sum * (2.0f / kLines);
        float wetL = earlyL, wetR = earlyR;
        for (int i = 0; i < kLines; ++i) {
            // Even lines take the left input and feed the left output, odd lines the right.
            const float feed = (i & 1) ? earlyR + right : earlyL + left;
            lines_[std::size_t{static_cast<std::uint32_t>(i)} * size + (write_ & mask_)] = out[i] - reflect + feed;
            const float tap = (i & 2) ? -out[i] : out[i];
            if (i & 1) wetR += tap;
            else wetL += tap;
        }
        ++write_;
        output[0][f] = left + mix * (wetGain * wetL - left);
        if (channels_ > 1) output[1][f] = right + mix * (wetGain * wetR - right);
        for (int c = 2; c < channels_; ++c) output[c][f] = input[c][f];
    }
    // Decaying filter states are cut to zero between blocks, well above the denormal range.
    for (auto& s : state_)
        if (std::fabs(s) < 1.0e-30f) s = 0.0f;
}

} // namespace platform
