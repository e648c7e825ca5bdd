#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Two-pole resonant band-pass module with unit peak gain: y[n] = c1 x[n] + c2 y[n-1] - c3 y[n-2],
// c3 = exp(-2 pi bw / rate), c2 = 4 c3 cos(2 pi freq / rate) / (1 + c3), which puts the peak of
// the response at `freq`, and c1 = (1 - c3) sqrt(1 - c2^2 / (4 c3)), which makes it 1 there.
// Fields: `freq` centre in Hz (limited to 1 Hz ... 0.49 x rate), `bw` bandwidth in Hz (limited
// to 1 Hz ... 0.49 x rate; about the -3 dB width for narrow bands).
// Reference: B. Vercoe, Csound's reson with peak-response scaling; C. Dodge and T. A. Jerse,
// "Computer Music" (1997), 6.6 (the two-pole resonator).
struct sp_reson {
    float freq = 4000.0f; // Hz
    float bw = 1000.0f;   // Hz
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    float lastBw = -1.0f;
    double c1 = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    double rate = 44100.0;
};

// Recomputes the coefficients for the module's fields. Render thread.
void sp_reson_tune(sp_reson* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_reson_create(sp_reson** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_reson_destroy(sp_reson** p);
// Centre 4000 Hz, bandwidth 1000 Hz at the record's rate, state cleared. Control thread.
int sp_reson_init(sp_data* sp, sp_reson* p);
// One sample. Render thread.
inline int sp_reson_compute(sp_data*, sp_reson* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->freq != p->lastFreq || p->bw != p->lastBw) sp_reson_tune(p);
    const double y = platform::soundpipe::flush(p->c1 * *in + p->c2 * p->y1 - p->c3 * p->y2);
    p->y2 = p->y1;
    p->y1 = y;
    *out = platform::soundpipe::toSample(y);
    return SP_OK;
}
