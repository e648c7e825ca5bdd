#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The one-pole follower of a signal's short-term power that the balance and RMS modules
// share. A half-power point hp at rate sr gives b = 2 - cos(2 pi hp / sr),
// c2 = b - sqrt(b^2 - 1), c1 = 1 - c2, and each sample x moves the power p to
// c1 x^2 + c2 p; the smoothing's power response is one half at hp. Powers that decay below
// 1e-30 are flushed to 0 (no denormal stall on silence).
namespace platform::soundpipe {

inline constexpr double kPowerFlush = 1e-30;

// The weights of half-power point `halfPowerPoint` (Hz, limited to 0 ... sr / 2; NaN gives 0)
// at `sampleRate` (44100 when not positive). Any thread.
inline void powerFollowerWeights(double halfPowerPoint, double sampleRate, double& c1, double& c2) noexcept {
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double hp = halfPowerPoint > 0.0 ? std::min(halfPowerPoint, 0.5 * rate) : 0.0;
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * hp / rate);
    c2 = b - std::sqrt(b * b - 1.0);
    c1 = 1.0 - c2;
}

// The power after sample `x`: 0 when it falls below the flush level or is not a number, so a
// NaN sample clears the follower instead of sticking in it. Render thread.
inline double followPower(double c1, double c2, double power, double x) noexcept {
    const double next = c1 * x * x + c2 * power;
    return next >= kPowerFlush ? next : 0.0;
}

// The square root of a power (0 or more): one instruction where SSE2 exists, without the C
// library's error path, whose call would keep a follower's power in memory between samples.
// Render thread.
inline double powerRoot(double power) noexcept {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(power)));
#else
    return std::sqrt(power);
#endif
}

} // namespace platform::soundpipe
