#pragma once

#include "platform/soundpipe/sp_comb.hpp"
#include "platform/soundpipe/sp_data.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

// All-pass module: the comb's echoes with a flat frequency response, mono.
//
// Input: `revtime` (seconds for a 60 dB decay). The loop time is set at init.
//
// Per sample, with d the line's sample one loop back and g = 0.001^(loop / revtime):
// v = in + g d; the line takes v; out = d - g v. Its magnitude response is 1 at every frequency.
// A revtime of 0 or less (or not a number) gives g = 0: the input delayed by one loop.
// Reference: M. R. Schroeder, B. F. Logan, "Colorless Artificial Reverberation", J. Audio Eng.
// Soc. 9(3), 1961.
struct sp_allpass : platform::soundpipe::LoopLine {};

namespace platform::soundpipe {

// One sample of the all-pass `p`. Render thread.
inline float allpassSample(sp_allpass& p, float in) noexcept
{
    if (p.line.empty()) return 0.0f;
    refreshLoopGain(p);
    const float d = p.line[p.position];
    float v = in + p.gain * d;
    if (std::fabs(v) < 1e-30f) v = 0.0f;
    p.line[p.position] = v;
    if (++p.position == p.line.size()) p.position = 0;
    return d - p.gain * v;
}

} // namespace platform::soundpipe

// Creates an all-pass into *p; SP_OK on success. Control thread.
int sp_allpass_create(sp_allpass** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_allpass_destroy(sp_allpass** p);

// As `sp_comb_init` (the loop set-up of `initLoopLine`). Control thread.
int sp_allpass_init(sp_data* sp, sp_allpass* p, SPFLOAT looptime);

// One sample: *out = the all-pass output. Render thread.
int sp_allpass_compute(sp_data* sp, sp_allpass* p, const SPFLOAT* in, SPFLOAT* out);
