#pragma once

#include "platform/soundpipe/sp_data.hpp"

// Crossfade module: a linear mix of two signals, the first at position 0, the second at 1.
//
// Fields: `pos` (0 ... 1; values outside are held to it).
struct sp_crossfade {
    float pos = 0.5f;
};

namespace platform::soundpipe {

// The mix of `a` and `b` at `pos`. Any thread (pure function).
inline float crossfadeStep(const sp_crossfade& p, float a, float b) noexcept {
    float pos = p.pos;
    if (!(pos > 0.0f)) pos = 0.0f;
    if (pos > 1.0f) pos = 1.0f;
    return a + (b - a) * pos;
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_crossfade_create(sp_crossfade** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_crossfade_destroy(sp_crossfade** p);

// Position 0.5. Control thread.
int sp_crossfade_init(sp_data* sp, sp_crossfade* p);

// The mix of *in1 and *in2 into *out. Render thread.
int sp_crossfade_compute(sp_data* sp, sp_crossfade* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out);
