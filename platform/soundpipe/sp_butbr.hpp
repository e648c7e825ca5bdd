#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Second-order band-reject module: the bilinear transform of (s^2 + W^2) / (s^2 + B s + W^2), W =
// tan(pi freq / rate), B = (1 + W^2) tan(pi bw / rate): a zero at `freq`, gain 1 far from it,
// -3 dB at the band-pass module's edges (see sp_butbp). A bandwidth below 1 Hz acts as 1 Hz.
// The section runs in double precision; its coefficients follow the fields when they change.
// Reference: R. Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter coefficients"
// (bilinear transform with prewarping); S. Butterworth, "On the Theory of Filter Amplifiers" (1930).
struct sp_butbr {
    float freq = 1000.0f; // frequency, Hz (limited to 1 Hz ... 0.49 x rate)
    float bw = 100.0f;    // bandwidth, Hz
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    float lastBw = -1.0f;
    platform::soundpipe::Biquad section;
    double rate = 44100.0;
};

// Recomputes the section for the module's fields. Render thread.
void sp_butbr_tune(sp_butbr* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_butbr_create(sp_butbr** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_butbr_destroy(sp_butbr** p);
// Frequency 1000 Hz, bandwidth 100 Hz at the record's rate, state cleared. Control thread.
int sp_butbr_init(sp_data* sp, sp_butbr* p);
// One sample. Render thread.
inline int sp_butbr_compute(sp_data*, sp_butbr* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->freq != p->lastFreq || p->bw != p->lastBw) sp_butbr_tune(p);
    *out = platform::soundpipe::toSample(p->section.tick(*in));
    return SP_OK;
}
