#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Second-order band-pass module: the bilinear transform of B s / (s^2 + B s + W^2), W = tan(pi freq
// / rate), B = (1 + W^2) tan(pi bw / rate): gain 1 at `freq`, -3 dB at the edges f1 and f2 with
// tan(pi f2 / rate) - tan(pi f1 / rate) = B and tan(pi f1 / rate) tan(pi f2 / rate) = W^2, about
// `bw` apart for narrow bands. A bandwidth below 1 Hz acts as 1 Hz.
// The section runs in double precision; its coefficients follow the fields when they change.
// Reference: R. Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter coefficients"
// (bilinear transform with prewarping); S. Butterworth, "On the Theory of Filter Amplifiers" (1930).
struct sp_butbp {
    float freq = 1000.0f; // frequency, Hz (limited to 1 Hz ... 0.49 x rate)
    float bw = 100.0f;    // bandwidth, Hz
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    float lastBw = -1.0f;
    platform::soundpipe::Biquad section;
    double rate = 44100.0;
};

// Recomputes the section for the module's fields. Render thread.
void sp_butbp_tune(sp_butbp* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_butbp_create(sp_butbp** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_butbp_destroy(sp_butbp** p);
// Frequency 1000 Hz, bandwidth 100 Hz at the record's rate, state cleared. Control thread.
int sp_butbp_init(sp_data* sp, sp_butbp* p);
// One sample. Render thread.
inline int sp_butbp_compute(sp_data*, sp_butbp* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->freq != p->lastFreq || p->bw != p->lastBw) sp_butbp_tune(p);
    *out = platform::soundpipe::toSample(p->section.tick(*in));
    return SP_OK;
}
