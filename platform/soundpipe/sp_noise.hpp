#pragma once

#include "platform/soundpipe/sp_data.hpp"

// White noise module: uniform values in [-amp, amp) from the record's random source.
//
// Fields: `amp` (peak level). Each sample takes one value of `sp_rand`, so the sequence
// follows the record's seed.
struct sp_noise {
    float amp = 1.0f;
};

namespace platform::soundpipe {

// A uniform value in [-1, 1) from the record's random source. Render thread.
inline float uniformNoise(sp_data& sp) noexcept {
    return static_cast<float>(sp_rand(&sp)) * (2.0f / 2147483648.0f) - 1.0f;
}

// One sample of `p`. Render thread.
inline float noiseStep(sp_data& sp, sp_noise& p) noexcept { return p.amp * uniformNoise(sp); }

} // namespace platform::soundpipe

// Creates a white-noise module into *p; SP_OK on success. Control thread.
int sp_noise_create(sp_noise** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_noise_destroy(sp_noise** p);

// Sets the amplitude to 1. Control thread.
int sp_noise_init(sp_data* sp, sp_noise* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_noise_compute(sp_data* sp, sp_noise* p, const SPFLOAT* in, SPFLOAT* out);
