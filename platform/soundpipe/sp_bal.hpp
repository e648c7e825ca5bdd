#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_powerfollower.hpp"

// Balance follower module: scales a signal so that its short-term power follows the power
// of a comparator signal.
//
// Both powers are smoothed by the layer's one-pole power follower (sp_powerfollower.hpp)
// with a half-power point `ihp` (10 Hz after init): q follows in^2 and r follows comp^2. The
// gain is sqrt(r / q) (sqrt(r) while q is 0). Each input sample is scaled by the gain of the
// previous sample; the gain before the first sample is 0, so the module fades in from silence instead of passing one unmeasured
// sample.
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

// Sets the smoothing weights of `ihp` at `sampleRate` and zeroes the powers and the gain.
// Control thread.
inline void balInitRate(sp_bal& bal, double sampleRate) noexcept
{
    powerFollowerWeights(static_cast<double>(bal.ihp), sampleRate, bal.c1, bal.c2);
    bal.q = 0.0;
    bal.r = 0.0;
    bal.gain = 0.0;
}

// Advances the follower by one sample and returns the scaled input. Render thread.
inline float balStep(sp_bal& bal, float in, float comparator) noexcept
{
    const double x = static_cast<double>(in);
    const float out = static_cast<float>(x * bal.gain);
    bal.q = followPower(bal.c1, bal.c2, bal.q, x);
    bal.r = followPower(bal.c1, bal.c2, bal.r, static_cast<double>(comparator));
    bal.gain = bal.q == 0.0 ? powerRoot(bal.r) : powerRoot(bal.r / bal.q);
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
