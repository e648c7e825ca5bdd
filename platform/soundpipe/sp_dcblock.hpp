#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// DC-blocking module: a first-order high-pass with a zero at 0 Hz and a pole just inside it,
// y[n] = x[n] - x[n-1] + R y[n-1], R = exp(-2 pi 10 / rate) (a corner near 10 Hz at every
// rate). A constant input of 1 from silence comes out as R^n. No field is meant to be set.
// Reference: J. O. Smith, "Introduction to Digital Filters", DC blocker.
struct sp_dcblock {
    float gain = 0.0f; // the pole radius R
    float x1 = 0.0f;   // previous input
    float y1 = 0.0f;   // previous output
};

// Creates a DC block into *p; SP_OK on success. Control thread.
int sp_dcblock_create(sp_dcblock** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_dcblock_destroy(sp_dcblock** p);
// The pole for the record's rate, states cleared. Control thread.
int sp_dcblock_init(sp_data* sp, sp_dcblock* p);
namespace platform::soundpipe {
// The output for sample `x`. Render thread.
inline float dcblockStep(sp_dcblock& p, float x) noexcept {
    const float y = flush(x - p.x1 + p.gain * p.y1);
    p.x1 = x;
    p.y1 = y;
    return y;
}
} // namespace platform::soundpipe

// One sample. Render thread.
inline int sp_dcblock_compute(sp_data*, sp_dcblock* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = platform::soundpipe::dcblockStep(*p, *in);
    return SP_OK;
}
