#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Band equaliser module: a second-order all-pass A(z) mixed with the input,
// H(z) = ((1 + K) + (1 - K) A(z)) / 2, which has the gain K at `freq` (where A = -1) and 1
// far from it (where A = 1); K = 0 is a notch. A(z) = (c + d (1 + c) z^-1 + z^-2) /
// (1 + d (1 + c) z^-1 + c z^-2) with d = -cos(2 pi freq / rate) and
// c = (1 - tan(pi bw / rate)) / (1 + tan(pi bw / rate)).
// Fields: `freq` in Hz (limited to 1 Hz ... 0.49 x rate), `bw` in Hz (limited to 1 Hz ...
// 0.49 x rate), `gain` K, a linear factor (limited below at 0).
// Reference: P. A. Regalia and S. K. Mitra, "Tunable Digital Frequency Response Equalization
// Filters", IEEE Trans. ASSP 35(1), 1987.
struct sp_eqfil {
    float freq = 1000.0f; // Hz
    float bw = 100.0f;    // Hz
    float gain = 10.0f;   // linear factor at freq
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    float lastBw = -1.0f;
    float lastGain = -1.0f;
    platform::soundpipe::Biquad section;
    double rate = 44100.0;
};

// Recomputes the section for the module's fields. Render thread.
void sp_eqfil_tune(sp_eqfil* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_eqfil_create(sp_eqfil** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_eqfil_destroy(sp_eqfil** p);
// Centre 1000 Hz, bandwidth 100 Hz, gain 10 at the record's rate, state cleared. Control thread.
int sp_eqfil_init(sp_data* sp, sp_eqfil* p);
// One sample. Render thread.
inline int sp_eqfil_compute(sp_data*, sp_eqfil* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->freq != p->lastFreq || p->bw != p->lastBw || p->gain != p->lastGain) sp_eqfil_tune(p);
    *out = platform::soundpipe::toSample(p->section.tick(*in));
    return SP_OK;
}
