#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_powerfollower.hpp"

// Root-mean-square follower: a sample in, the square root of its smoothed power out.
//
// The power is smoothed by the layer's one-pole power follower (sp_powerfollower.hpp) with
// the half-power point `ihp` in hertz (10 after create), taken by init, or between samples by
// `rmsRetune`, which keeps the power. From silence, a constant input a comes out as
// |a| sqrt(1 - c2^n) after n samples; a sine of amplitude A settles near A / sqrt(2).
// Reference: the "rms" unit generator of the Music N family (one-pole power smoothing).
struct sp_rms {
    float ihp = 10.0f; // half-power point, Hz
    double c1 = 0.0;   // input weight of the smoothing
    double c2 = 0.0;   // feedback weight of the smoothing
    double q = 0.0;    // smoothed power
};

// Creates a follower into *p; SP_OK on success. Control thread.
int sp_rms_create(sp_rms** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_rms_destroy(sp_rms** p);
// Weights of `ihp` at the record's rate, power cleared. Control thread.
int sp_rms_init(sp_data* sp, sp_rms* p);

namespace platform::soundpipe {
// The weights of the current `ihp`, the power kept. Any thread that owns the module, render
// thread included (no allocation).
void rmsRetune(const sp_data* sp, sp_rms& rms) noexcept;
} // namespace platform::soundpipe

// One sample: *out = the RMS after *in. Render thread.
inline int sp_rms_compute(sp_data*, sp_rms* p, const SPFLOAT* in, SPFLOAT* out) {
    const double q = platform::soundpipe::followPower(p->c1, p->c2, p->q, static_cast<double>(*in));
    p->q = q;
    *out = static_cast<SPFLOAT>(platform::soundpipe::powerRoot(q));
    return SP_OK;
}
