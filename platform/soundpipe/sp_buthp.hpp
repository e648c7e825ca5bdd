#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Second-order Butterworth high-pass module: the bilinear transform of s^2 / (s^2 + sqrt2 W s + W^2),
// W = tan(pi freq / rate), so |H(f)|^2 = 1 / (1 + (W / tan(pi f / rate))^4): -3 dB exactly at `freq`,
// 12 dB per octave below it.
// The section runs in double precision; its coefficients follow the fields when they change.
// Reference: R. Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter coefficients"
// (bilinear transform with prewarping); S. Butterworth, "On the Theory of Filter Amplifiers" (1930).
struct sp_buthp {
    float freq = 1000.0f; // frequency, Hz (limited to 1 Hz ... 0.49 x rate)
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    platform::soundpipe::Biquad section;
    double rate = 44100.0;
};

// Recomputes the section for the module's fields. Render thread.
void sp_buthp_tune(sp_buthp* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_buthp_create(sp_buthp** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_buthp_destroy(sp_buthp** p);
// Frequency 1000 Hz at the record's rate, state cleared. Control thread.
int sp_buthp_init(sp_data* sp, sp_buthp* p);
// One sample. Render thread.
inline int sp_buthp_compute(sp_data*, sp_buthp* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->freq != p->lastFreq) sp_buthp_tune(p);
    *out = platform::soundpipe::toSample(p->section.tick(*in));
    return SP_OK;
}
