#pragma once

#include "platform/soundpipe/sp_data.hpp"

// Half-segment phase distortion module: bends a phase in [0, 1] about a breakpoint so that
// the first half of the output cycle takes a different share of the input cycle than the
// second half (the Casio-style phase distortion of a single table).
//
// Fields: `amount` (-1 to 1; held there): the breakpoint is at 0.5 x (1 - amount) of the input
// phase, which maps to 0.5; 0 leaves the phase unchanged, towards 1 the first half rushes,
// towards -1 it drags. The output is continuous and non-decreasing in the input, and lies
// within [0, 1] (an input outside [0, 1] is held there first).
struct sp_pdhalf {
    float amount = 0.0f;

    float lastAmount = 0.0f;
    float breakpoint = 0.5f;
    float riseBelow = 1.0f; // slope below the breakpoint: 0.5 / breakpoint
    float riseAbove = 1.0f; // slope above it: 0.5 / (1 - breakpoint)
};

namespace platform::soundpipe {

// The slopes of `amount`, taken up when it changes. Render thread.
inline void pdhalfUpdate(sp_pdhalf& p) noexcept {
    float a = p.amount;
    if (!(a >= -1.0f)) a = -1.0f;
    if (a > 1.0f) a = 1.0f;
    float b = 0.5f * (1.0f - a);
    if (b < 1e-6f) b = 1e-6f;
    if (b > 1.0f - 1e-6f) b = 1.0f - 1e-6f;
    p.breakpoint = b;
    p.riseBelow = 0.5f / b;
    p.riseAbove = 0.5f / (1.0f - b);
    p.lastAmount = p.amount;
}

// The bent phase of `x`. Render thread.
inline float pdhalfStep(sp_pdhalf& p, float x) noexcept {
    if (p.amount != p.lastAmount) pdhalfUpdate(p);
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    const float y = x < p.breakpoint ? x * p.riseBelow : 0.5f + (x - p.breakpoint) * p.riseAbove;
    return y < 1.0f ? y : 1.0f;
}

} // namespace platform::soundpipe

// Creates a phase distortion stage into *p; SP_OK on success. Control thread.
int sp_pdhalf_create(sp_pdhalf** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_pdhalf_destroy(sp_pdhalf** p);

// Sets the amount to 0 (no distortion). Control thread.
int sp_pdhalf_init(sp_data* sp, sp_pdhalf* p);

// *out = the bent phase of *in. Render thread.
int sp_pdhalf_compute(sp_data* sp, sp_pdhalf* p, const SPFLOAT* in, SPFLOAT* out);
