#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <algorithm>

// Clipper module: a smooth clip of a mono signal to plus or minus `lim`.
//
// Input: `lim` (the level the output never exceeds; 0 or below gives silence).
//
// The cubic soft clipper: with u = x / lim held to -1...1, out = lim x 1.5 x (u - u^3 / 3).
// Below the limit the curve bends smoothly (slope 1.5 at 0, 0 at the limit); from the limit on
// the output is +-lim. Finite for any input that is a number.
// Reference: the cubic soft clipper, J. O. Smith, "Physical Audio Signal Processing", "Soft
// Clipping".
struct sp_clip {
    SPFLOAT lim = 1.0f;
    // 1 / lim for `cachedLim`: recomputed only when the limit changes.
    SPFLOAT cachedLim = 1.0f;
    SPFLOAT inverseLim = 1.0f;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float clipSample(sp_clip& p, float in) noexcept
{
    if (!(p.lim > 0.0f)) return 0.0f;
    if (p.lim != p.cachedLim) {
        p.cachedLim = p.lim;
        p.inverseLim = 1.0f / p.lim;
    }
    const float u = std::clamp(in * p.inverseLim, -1.0f, 1.0f);
    return p.lim * 1.5f * (u - u * u * u * (1.0f / 3.0f));
}

} // namespace platform::soundpipe

// Creates a clipper into *p; SP_OK on success. Control thread.
int sp_clip_create(sp_clip** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_clip_destroy(sp_clip** p);

// Sets the limit to 1. Control thread.
int sp_clip_init(sp_data* sp, sp_clip* p);

// One sample: *out = the clipped *in. Render thread.
int sp_clip_compute(sp_data* sp, sp_clip* p, const SPFLOAT* in, SPFLOAT* out);
