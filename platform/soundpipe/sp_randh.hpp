#pragma once

#include "platform/soundpipe/sp_noise.hpp"

// Random hold module: a new uniform value between `min` and `max` `freq` times a second,
// held in between. The first value is drawn on the first frame.
//
// Fields: `min`, `max` (the range), `freq` (new values per second; 0 or less holds).
struct sp_randh {
    float min = 0.0f;
    float max = 1.0f;
    float freq = 10.0f;
    double phase = 1.0; // cycles since the last draw; 1 or more draws
    float unit = 0.0f;  // the held value as a fraction 0 ... 1 of the range
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// A uniform value in [0, 1) from the record's random source. Render thread.
inline float unitNoise(sp_data& sp) noexcept { return 0.5f * (uniformNoise(sp) + 1.0f); }

// One sample of `p`. Render thread.
inline float randhStep(sp_data& sp, sp_randh& p) noexcept {
    if (p.phase >= 1.0) {
        p.unit = unitNoise(sp);
        p.phase = 0.0;
    }
    const double step = static_cast<double>(p.freq) * p.inverseRate;
    if (step > 0.0) p.phase += step;
    return p.min + (p.max - p.min) * p.unit;
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_randh_create(sp_randh** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_randh_destroy(sp_randh** p);

// Range 0 ... 1 at 10 Hz, at the record's rate. Control thread.
int sp_randh_init(sp_data* sp, sp_randh* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_randh_compute(sp_data* sp, sp_randh* p, const SPFLOAT* in, SPFLOAT* out);
