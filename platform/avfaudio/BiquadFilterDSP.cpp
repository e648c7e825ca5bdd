/*
 * Runs one second-order filter section per channel. prepare sizes the channel states and marks the
 * design as stale, process redesigns when either value differs from the designed pair, and design
 * turns that pair into coefficients all channels share. prepare has to run before process, since
 * the number of states sets how many channel pointers process reads.
 */
#include "platform/avfaudio/BiquadFilterDSP.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

template <BiquadKind Kind>
void BiquadFilterDSP<Kind>::prepare(int channelCount, double sampleRate, std::uint32_t) {
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100.0;
    state_.assign(static_cast<std::size_t>(std::max(channelCount, 1)), State{});
    // The value lies below the cutoff's minimum of 10 Hz, so no clamped parameter can equal it.
    designedCutoff_ = -1.0f; // designs again at the next cycle
}

template <BiquadKind Kind>
void BiquadFilterDSP<Kind>::reset() noexcept {
    std::fill(state_.begin(), state_.end(), State{});
}

template <BiquadKind Kind>
void BiquadFilterDSP<Kind>::design(float cutoff, float second) noexcept {
    designedCutoff_ = cutoff;
    designedSecond_ = second;
    // Holds the cutoff below half the rate whatever value comes in: 19845 Hz at a rate of 8000
    // becomes 3600.
    const double f0 = std::clamp<double>(cutoff, 10.0, 0.45 * sampleRate_);
    const double w0 = 2.0 * std::numbers::pi * f0 / sampleRate_;
    const double cw = std::cos(w0), sw = std::sin(w0);
    double b0, b1, b2, a0, a1, a2;
    if constexpr (!kShelf) {
        const double q = std::pow(10.0, second / 20.0) / std::numbers::sqrt2;
        const double alpha = sw / (2.0 * q);
        const double sign = Kind == BiquadKind::lowPass ? 1.0 : -1.0;
        b1 = sign * (1.0 - sign * cw); // low-pass 1 - cos w0, high-pass -(1 + cos w0)
        b0 = b2 = 0.5 * sign * b1;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cw;
        a2 = 1.0 - alpha;
    } else {
        // The square root of the shelf's linear gain: 40 dB gives 10, for a gain of 100. At 0 dB
        // it is 1, numerator and denominator match, and the input passes unchanged.
        const double a = std::pow(10.0, second / 40.0);
        const double beta = 2.0 * std::sqrt(a) * sw / 2.0 * std::numbers::sqrt2; // 2·√A·α at slope 1
        const double s = Kind == BiquadKind::lowShelf ? 1.0 : -1.0;                // the cosine terms' sign
        b0 = a * ((a + 1) - s * (a - 1) * cw + beta);
        b1 = 2.0 * s * a * ((a - 1) - s * (a + 1) * cw);
        b2 = a * ((a + 1) - s * (a - 1) * cw - beta);
        a0 = (a + 1) + s * (a - 1) * cw + beta;
        a1 = -2.0 * s * ((a - 1) + s * (a + 1) * cw);
        a2 = (a + 1) + s * (a - 1) * cw - beta;
    }
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

template <BiquadKind Kind>
void BiquadFilterDSP<Kind>::process(std::span<float> values, const float* const* input, float* const* output,
                                    std::uint32_t frames) noexcept {
    // The channel states are kept across a redesign, so a moving cutoff does not restart the
    // filter.
    if (values[0] != designedCutoff_ || values[1] != designedSecond_) design(values[0], values[1]);
    const double b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
    for (std::size_t c = 0; c < state_.size(); ++c) {
        double z1 = state_[c].z1, z2 = state_[c].z2;
        const float* in = input[c];
        float* out = output[c];
        for (std::uint32_t f = 0; f < frames; ++f) {
            // Read before out[f] is written, since both may be the same buffer.
            const double x = in[f];
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            out[f] = static_cast<float>(y);
        }
        // No denormal tail once the input has stopped.
        state_[c].z1 = std::fabs(z1) < 1e-30 ? 0.0 : z1;
        state_[c].z2 = std::fabs(z2) < 1e-30 ? 0.0 : z2;
    }
}

// The member definitions are visible only here, so a new kind needs its own line or its users fail
// to link.
template class BiquadFilterDSP<BiquadKind::highPass>;
template class BiquadFilterDSP<BiquadKind::lowPass>;
template class BiquadFilterDSP<BiquadKind::lowShelf>;
template class BiquadFilterDSP<BiquadKind::highShelf>;

} // namespace platform
