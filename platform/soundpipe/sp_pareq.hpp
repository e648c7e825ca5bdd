#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Parametric equaliser module: one Audio EQ Cookbook section, a peak (mode 0), a low shelf
// (mode 1) or a high shelf (mode 2), with A = sqrt(v), w0 = 2 pi fc / rate and
// alpha = sin(w0) / (2 q). The peak has the gain v at `fc` and 1 far from it; the low shelf
// the gain v at 0 Hz and 1 at half the rate, the high shelf the reverse; at `fc` each shelf
// has the gain sqrt(v). Every section is stable for any v > 0 and q > 0.
// Fields: `fc` in Hz (limited to 1 Hz ... 0.49 x rate), `v` linear gain (limited below at
// 1e-6), `q` (limited below at 0.01), `mode` 0, 1 or 2 (below 0.5 a peak, below 1.5 a low
// shelf, else a high shelf).
// Reference: R. Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter coefficients"
// (peakingEQ, lowShelf, highShelf).
struct sp_pareq {
    float fc = 1000.0f; // Hz
    float v = 1.0f;     // linear gain
    float q = 0.707f;
    float mode = 0.0f;
    // Coefficients for the fields last seen.
    float lastFc = -1.0f;
    float lastV = -1.0f;
    float lastQ = -1.0f;
    float lastMode = -1.0f;
    platform::soundpipe::Biquad section;
    double rate = 44100.0;
};

// Recomputes the section for the module's fields. Render thread.
void sp_pareq_tune(sp_pareq* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_pareq_create(sp_pareq** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_pareq_destroy(sp_pareq** p);
// Peak at 1000 Hz, gain 1, q 0.707 at the record's rate, state cleared. Control thread.
int sp_pareq_init(sp_data* sp, sp_pareq* p);
// One sample. Render thread.
inline int sp_pareq_compute(sp_data*, sp_pareq* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->fc != p->lastFc || p->v != p->lastV || p->q != p->lastQ || p->mode != p->lastMode) sp_pareq_tune(p);
    *out = platform::soundpipe::toSample(p->section.tick(*in));
    return SP_OK;
}
