#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <algorithm>
#include <cmath>

// Distortion module: the modified hyperbolic tangent waveshaper, mono.
//
// Inputs: `pregain` (gain before the curve), `postgain` (gain after it), `shape1` (shape of
// the positive half) and `shape2` (shape of the negative half).
//
//   out = postgain (e^(x (pregain + shape1)) - e^(x (shape2 - pregain))) / (e^(x pregain) + e^(-x pregain))
//
// which is postgain tanh(pregain x) when both shapes are 0. Numerator and denominator are
// divided by e^|x pregain| before evaluation and every exponent is held at 80 at most, so
// the output is finite for any finite input.
// Reference: the modified hyperbolic tangent distortion of the Music N family (Hans
// Mikelson's "distort1").
struct sp_dist {
    SPFLOAT pregain = 2.0f;
    SPFLOAT postgain = 0.5f;
    SPFLOAT shape1 = 0.0f;
    SPFLOAT shape2 = 0.0f;
};

namespace platform::soundpipe {

// One sample of the curve. Any thread (pure function).
inline float distSample(const sp_dist& p, float in) noexcept
{
    // Beyond 1e30 every gain of the curve's range gives the same result; the limit keeps products finite.
    const float x = std::clamp(in, -1e30f, 1e30f);
    if (p.shape1 == 0.0f && p.shape2 == 0.0f) return p.postgain * std::tanh(p.pregain * x);
    constexpr float kLargest = 80.0f;
    const float m = std::fabs(x * p.pregain);
    const float up = std::min(x * (p.pregain + p.shape1) - m, kLargest);
    const float down = std::min(x * (p.shape2 - p.pregain) - m, kLargest);
    const float denominator = std::exp(x * p.pregain - m) + std::exp(-x * p.pregain - m);
    return p.postgain * (std::exp(up) - std::exp(down)) / denominator;
}

} // namespace platform::soundpipe

// Creates a distortion into *p; SP_OK on success. Control thread.
int sp_dist_create(sp_dist** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_dist_destroy(sp_dist** p);

// Sets pregain 2, postgain 0.5 and both shapes 0. Control thread.
int sp_dist_init(sp_data* sp, sp_dist* p);

// One sample: *out = the curve at *in. Render thread.
int sp_dist_compute(sp_data* sp, sp_dist* p, const SPFLOAT* in, SPFLOAT* out);
