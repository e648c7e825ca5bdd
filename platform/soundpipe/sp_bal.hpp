#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>
#include <numbers>

// Balance follower module: scales a signal so that its short-term power follows the power
// of a comparator signal.
//
// Both powers are smoothed by the same one-pole low-pass with a half-power point `ihp`
// (10 Hz after init): b = 2 - cos(2 pi ihp / sr), c2 = b - sqrt(b^2 - 1), c1 = 1 - c2;
// q <- c1 in^2 + c2 q and r <- c1 comp^2 + c2 r. The gain is sqrt(r / q) (sqrt(r) while q
// is 0). Each input sample is scaled by the gain of the previous sample; the gain before the
// first sample is 0, so the module fades in from silence instead of passing one unmeasured
// sample. Smoothed powers that decay below 1e-30 are flushed to 0 (no denormal stall on
// silence).
// Reference: the classic "balance" unit generator of the Music N family (one-pole RMS
// followers on signal and comparator).
struct sp_bal {
    float ihp = 10.0f;   // half-power point of the power smoothing, Hz
    double c1 = 0.0;     // input weight of the smoothing
    double c2 = 0.0;     // feedback weight of the smoothing
    double q = 0.0;      // smoothed power of the signal
    double r = 0.0;      // smoothed power of the comparator
    double gain = 0.0;   // gain applied to the next input sample
};

namespace platform::soundpipe {

inline constexpr double kBalanceFlush = 1e-30;

// Sets the smoothing coefficients of `ihp` at `sampleRate` and zeroes the powers and the
// gain. Control thread.
inline void balInitRate(sp_bal& bal, double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(bal.ihp) / rate);
    bal.c2 = b - std::sqrt(b * b - 1.0);
    bal.c1 = 1.0 - bal.c2;
    bal.q = 0.0;
    bal.r = 0.0;
    bal.gain = 0.0;
}

// Advances the follower by one sample and returns the scaled input. Render thread.
inline float balStep(sp_bal& bal, float in, float comparator) noexcept
{
    const double x = static_cast<double>(in);
    const double c = static_cast<double>(comparator);
    const float out = static_cast<float>(x * bal.gain);
    bal.q = bal.c1 * x * x + bal.c2 * bal.q;
    bal.r = bal.c1 * c * c + bal.c2 * bal.r;
    if (bal.q < kBalanceFlush) bal.q = 0.0;
    if (bal.r < kBalanceFlush) bal.r = 0.0;
    bal.gain = bal.q == 0.0 ? std::sqrt(bal.r) : std::sqrt(bal.r / bal.q);
    return out;
}

} // namespace platform::soundpipe

// Creates a balance follower into *p; SP_OK on success. Control thread.
int sp_bal_create(sp_bal** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_bal_destroy(sp_bal** p);

// Sets the half-power point to 10 Hz at the record's rate and zeroes both powers. Control thread.
int sp_bal_init(sp_data* sp, sp_bal* p);

// One sample: *out = *sig scaled toward the power of *comp. Render thread.
int sp_bal_compute(sp_data* sp, sp_bal* p, const SPFLOAT* sig, const SPFLOAT* comp, SPFLOAT* out);
