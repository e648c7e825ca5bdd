#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_module.hpp"

#include <cmath>
#include <numbers>

// Small pieces the filter modules share: frequency limits, a saturator, denormal flushing
// and a biquad section (their create and destroy steps are those of every module).

namespace platform::soundpipe {

// The highest frequency a filter module tunes to, as a fraction of the rate.
inline constexpr double kFilterNyquistFraction = 0.49;

// The sample rate of the record (44100 when it holds none). Any thread.
inline double filterRate(const sp_data* sp) noexcept { return sp != nullptr && sp->sr > 0 ? sp->sr : 44100.0; }

// `hz` limited to [lowest, 0.49 x rate]; NaN gives `lowest`. Any thread.
inline double limitFrequency(double hz, double rate, double lowest = 1.0) noexcept {
    const double highest = kFilterNyquistFraction * rate;
    if (!(hz > lowest)) return lowest;
    return hz < highest ? hz : highest;
}

// Flushes values below about 1e-30 in magnitude to 0 (no denormal stall in decaying
// states), without a branch. Render thread.
inline float flush(float x) noexcept {
    return (x + 1e-30f) - 1e-30f;
}
inline double flush(double x) noexcept { return (x + 1e-30) - 1e-30; }

// A double-precision value as an output sample, with values too small for a normal float
// flushed to 0. Render thread.
inline float toSample(double y) noexcept { return flush(static_cast<float>(y)); }

// A soft saturator: the [3/2] Pade approximant of tanh, exact at 0 and reaching ±1 at ±3,
// clipped beyond. Render thread.
inline float softClip(float x) noexcept {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// A second-order section in transposed direct form II, double precision:
// y = b0 x + b1 x[-1] + b2 x[-2] - a1 y[-1] - a2 y[-2].
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    // Sets the coefficients normalised by a0. Any thread.
    void set(double nb0, double nb1, double nb2, double a0, double na1, double na2) noexcept {
        b0 = nb0 / a0;
        b1 = nb1 / a0;
        b2 = nb2 / a0;
        a1 = na1 / a0;
        a2 = na2 / a0;
    }

    // One sample. Render thread.
    double tick(double x) noexcept {
        const double y = b0 * x + z1;
        z1 = flush(b1 * x - a1 * y + z2);
        z2 = flush(b2 * x - a2 * y);
        return y;
    }
};

// 2 pi f / rate. Any thread.
inline double angularFrequency(double hz, double rate) noexcept { return 2.0 * std::numbers::pi * hz / rate; }

} // namespace platform::soundpipe

namespace platform::soundpipe {

// tan(pi hz / rate): the analog frequency the bilinear transform s = (1 - 1/z) / (1 + 1/z)
// maps to `hz` (frequency prewarping). Any thread.
inline double prewarp(double hz, double rate) noexcept { return std::tan(std::numbers::pi * hz / rate); }

// Bilinear-transform designs of second-order sections, at the prewarped centre or corner W
// (see `prewarp`); B is the prewarped bandwidth. Any thread.
//   Butterworth low-pass   W^2 / (s^2 + sqrt2 W s + W^2)
//   Butterworth high-pass  s^2 / (s^2 + sqrt2 W s + W^2)
//   band-pass              B s / (s^2 + B s + W^2)
//   band-reject            (s^2 + W^2) / (s^2 + B s + W^2)
// Reference: R. Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter coefficients";
// A. V. Oppenheim and R. W. Schafer, "Discrete-Time Signal Processing", bilinear transformation.
inline void designButterworthLowPass(Biquad& q, double W) noexcept {
    const double W2 = W * W;
    q.set(W2, 2.0 * W2, W2, 1.0 + std::numbers::sqrt2 * W + W2, 2.0 * (W2 - 1.0), 1.0 - std::numbers::sqrt2 * W + W2);
}
inline void designButterworthHighPass(Biquad& q, double W) noexcept {
    const double W2 = W * W;
    q.set(1.0, -2.0, 1.0, 1.0 + std::numbers::sqrt2 * W + W2, 2.0 * (W2 - 1.0), 1.0 - std::numbers::sqrt2 * W + W2);
}
inline void designBandPass(Biquad& q, double W, double B) noexcept {
    const double W2 = W * W;
    q.set(B, 0.0, -B, 1.0 + B + W2, 2.0 * (W2 - 1.0), 1.0 - B + W2);
}
inline void designBandReject(Biquad& q, double W, double B) noexcept {
    const double W2 = W * W;
    q.set(1.0 + W2, 2.0 * (W2 - 1.0), 1.0 + W2, 1.0 + B + W2, 2.0 * (W2 - 1.0), 1.0 - B + W2);
}

// The prewarped bandwidth of a band of `bandwidthHz` (at least 1 Hz) around the prewarped
// centre W: B = (1 + W^2) tan(pi bw / rate), which makes the band's -3 dB edges f1 and f2,
// given by tan(pi f2 / rate) - tan(pi f1 / rate) = B and tan(pi f1 / rate) tan(pi f2 / rate)
// = W^2, lie about `bandwidthHz` apart for narrow bands. Any thread.
inline double prewarpBandwidth(double bandwidthHz, double W, double rate) noexcept {
    return (1.0 + W * W) * prewarp(limitFrequency(bandwidthHz, rate), rate);
}

} // namespace platform::soundpipe

namespace platform::soundpipe {

// A trapezoidal (topology-preserving) one-pole low-pass with G = g / (1 + g), g = tan(pi f /
// rate): `tick` gives the low-pass output and keeps the state; the high-pass output is the
// input less it. Reference: V. Zavalishin, "The Art of VA Filter Design" (2012), 3.10.
struct OnePole {
    float s = 0.0f;

    // One sample at coefficient G. Render thread.
    float tick(float x, float G) noexcept {
        const float v = (x - s) * G;
        const float y = v + s;
        s = flush(y + v);
        return y;
    }
};

// G = g / (1 + g) with g = tan(pi hz / rate), `hz` limited as `limitFrequency`. Any thread.
inline float onePoleGain(double hz, double rate) noexcept {
    const double g = prewarp(limitFrequency(hz, rate), rate);
    return static_cast<float>(g / (1.0 + g));
}

} // namespace platform::soundpipe
