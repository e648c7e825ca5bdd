#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// First-order high-pass module set by its half-power point, the complement of sp_tone: the
// bilinear transform of s / (s + W), W = tan(pi hp / rate), that is
// y[n] = g (x[n] - x[n-1]) + a y[n-1] with a = (1 - W) / (1 + W), g = (1 + a) / 2.
// Gain 1 at half the rate, 0 at 0 Hz, and |H(f)|^2 = t^2 / (t^2 + W^2) with t = tan(pi f / rate),
// exactly 1/2 at `hp`.
// Reference: J. O. Smith, "Introduction to Digital Filters" (2007), bilinear transformation of
// a one-pole high-pass.
struct sp_atone {
    float hp = 1000.0f; // half-power point, Hz (limited to 1 Hz ... 0.49 x rate)
    // Coefficients for the field last seen.
    float lastHp = -1.0f;
    double a = 0.0;
    double g = 0.5;
    double x1 = 0.0;
    double y1 = 0.0;
    double rate = 44100.0;
};

// Recomputes the coefficients for the module's field. Render thread.
void sp_atone_tune(sp_atone* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_atone_create(sp_atone** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_atone_destroy(sp_atone** p);
// Half-power point 1000 Hz at the record's rate, state cleared. Control thread.
int sp_atone_init(sp_data* sp, sp_atone* p);
// One sample. Render thread.
inline int sp_atone_compute(sp_data*, sp_atone* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->hp != p->lastHp) sp_atone_tune(p);
    const double x = *in;
    p->y1 = platform::soundpipe::flush(p->g * (x - p->x1) + p->a * p->y1);
    p->x1 = x;
    *out = platform::soundpipe::toSample(p->y1);
    return SP_OK;
}
