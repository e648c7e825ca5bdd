#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// First-order recursive low-pass module set by its half-power point: y[n] = c1 x[n] + c2 y[n-1]
// with b = 2 - cos(2 pi hp / rate), c2 = b - sqrt(b^2 - 1), c1 = 1 - c2. Gain 1 at 0 Hz, and
// |H(f)|^2 = c1^2 / (1 - 2 c2 cos(2 pi f / rate) + c2^2), which is exactly 1/2 at `hp`.
// Reference: C. Dodge and T. A. Jerse, "Computer Music" (1997), 6.3 (the recursive first-order
// low-pass).
struct sp_tone {
    float hp = 1000.0f; // half-power point, Hz (limited to 1 Hz ... 0.49 x rate)
    // Coefficients for the field last seen.
    float lastHp = -1.0f;
    double c1 = 1.0;
    double c2 = 0.0;
    double y1 = 0.0;
    double rate = 44100.0;
};

// Recomputes the coefficients for the module's field. Render thread.
void sp_tone_tune(sp_tone* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_tone_create(sp_tone** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_tone_destroy(sp_tone** p);
// Half-power point 1000 Hz at the record's rate, state cleared. Control thread.
int sp_tone_init(sp_data* sp, sp_tone* p);
// One sample. Render thread.
inline int sp_tone_compute(sp_data*, sp_tone* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->hp != p->lastHp) sp_tone_tune(p);
    p->y1 = platform::soundpipe::flush(p->c1 * *in + p->c2 * p->y1);
    *out = platform::soundpipe::toSample(p->y1);
    return SP_OK;
}
