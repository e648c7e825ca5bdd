#pragma once

#include "platform/soundpipe/sp_data.hpp"

// Band-limited sawtooth module: a rising ramp from -amp to amp once per cycle, its jump
// smoothed by a two-sample polynomial step (PolyBLEP), so aliasing stays low.
//
// Fields: `freq` in Hz (held below half the rate), `amp` (peak level).
// Reference: Valimaki and Huovilainen, "Antialiasing oscillators in subtractive
// synthesis" (2007), the polynomial band-limited step.
struct sp_blsaw {
    float freq = 440.0f;
    float amp = 0.5f;
    double phase = 0.0;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// The polynomial correction of a unit step at phase 0 for phase `t` and step `dt`. Any thread.
inline double polyBlep(double t, double dt) noexcept {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The phase step of `freq` Hz, held to 0 ... 0.5 of a cycle. Any thread.
inline double boundedStep(float freq, double inverseRate) noexcept {
    const double dt = static_cast<double>(freq) * inverseRate;
    if (!(dt > 0.0)) return 0.0;
    return dt < 0.5 ? dt : 0.5;
}

// One sample of `p`. Render thread.
inline float blsawStep(sp_blsaw& p) noexcept {
    const double dt = boundedStep(p.freq, p.inverseRate);
    double y = 2.0 * p.phase - 1.0;
    if (dt > 0.0) y -= polyBlep(p.phase, dt);
    p.phase += dt;
    if (p.phase >= 1.0) p.phase -= 1.0;
    return static_cast<float>(y) * p.amp;
}

} // namespace platform::soundpipe

// Creates a sawtooth into *p; SP_OK on success. Control thread.
int sp_blsaw_create(sp_blsaw** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_blsaw_destroy(sp_blsaw** p);

// 440 Hz, amplitude 0.5, phase 0, at the record's rate. Control thread.
int sp_blsaw_init(sp_data* sp, sp_blsaw* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_blsaw_compute(sp_data* sp, sp_blsaw* p, const SPFLOAT* in, SPFLOAT* out);
