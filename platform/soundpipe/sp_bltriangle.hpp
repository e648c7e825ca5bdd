#pragma once

#include "platform/soundpipe/sp_blsaw.hpp"

// Band-limited triangle module: a band-limited square (PolyBLEP) integrated by a slightly
// leaky integrator, scaled so that the triangle peaks at `amp`.
//
// Fields: `freq` in Hz (held below half the rate), `amp` (peak level).
// Reference: Valimaki and Huovilainen, "Antialiasing oscillators in subtractive
// synthesis" (2007).
struct sp_bltriangle {
    float freq = 440.0f;
    float amp = 0.5f;
    double phase = 0.0;
    double level = 0.0;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float bltriangleStep(sp_bltriangle& p) noexcept {
    const double dt = boundedStep(p.freq, p.inverseRate);
    if (dt <= 0.0) return static_cast<float>(p.level) * p.amp;
    double square = p.phase < 0.5 ? 1.0 : -1.0;
    square += polyBlep(p.phase, dt);
    double half = p.phase + 0.5;
    if (half >= 1.0) half -= 1.0;
    square -= polyBlep(half, dt);
    // A square of height 1 integrated at 4 dt per sample runs between -1 and 1.
    p.level = 0.9995 * p.level + 4.0 * dt * square;
    p.phase += dt;
    if (p.phase >= 1.0) p.phase -= 1.0;
    return static_cast<float>(p.level) * p.amp;
}

} // namespace platform::soundpipe

// Creates a triangle into *p; SP_OK on success. Control thread.
int sp_bltriangle_create(sp_bltriangle** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_bltriangle_destroy(sp_bltriangle** p);

// 440 Hz, amplitude 0.5, at the record's rate, starting at -1 on a rising edge. Control thread.
int sp_bltriangle_init(sp_data* sp, sp_bltriangle* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_bltriangle_compute(sp_data* sp, sp_bltriangle* p, const SPFLOAT* in, SPFLOAT* out);
