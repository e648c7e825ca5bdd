#pragma once

#include "platform/soundpipe/sp_data.hpp"

// Triggered increment module: holds a value that each trigger (any non-zero input) moves by
// `step`, kept inside `min` ... `max`.
//
// Fields: `step`, `min`, `max`; `val` is the value, set at init.
struct sp_incr {
    float step = 1.0f;
    float min = 0.0f;
    float max = 1.0f;
    float val = 0.0f;
};

namespace platform::soundpipe {

// One sample of `p` for the trigger `trigger`. Render thread.
inline float incrStep(sp_incr& p, float trigger) noexcept {
    if (trigger != 0.0f) {
        float v = p.val + p.step;
        const float lo = p.min < p.max ? p.min : p.max;
        const float hi = p.min < p.max ? p.max : p.min;
        if (v < lo) v = lo;
        if (v > hi) v = hi;
        if (v == v) p.val = v;
    }
    return p.val;
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_incr_create(sp_incr** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_incr_destroy(sp_incr** p);

// Starts at `val`, step 1 between 0 and 1. Control thread.
int sp_incr_init(sp_data* sp, sp_incr* p, SPFLOAT val);

// One sample into *out; `in` is the trigger (null counts as 0). Render thread.
int sp_incr_compute(sp_data* sp, sp_incr* p, const SPFLOAT* in, SPFLOAT* out);
