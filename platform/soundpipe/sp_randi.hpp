#pragma once

#include "platform/soundpipe/sp_randh.hpp"

// Random line module: straight lines between uniform values in `min` ... `max`, a new
// value reached `freq` times a second.
//
// Fields: `min`, `max` (the range), `freq` (new values per second; 0 or less holds).
struct sp_randi {
    float min = 0.0f;
    float max = 1.0f;
    float freq = 3.0f;
    double phase = 0.0; // position between `from` and `to`, 0 ... 1
    float from = 0.0f;  // fractions 0 ... 1 of the range
    float to = 0.0f;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float randiStep(sp_data& sp, sp_randi& p) noexcept {
    const float unit = p.from + (p.to - p.from) * static_cast<float>(p.phase);
    const double step = static_cast<double>(p.freq) * p.inverseRate;
    if (step > 0.0) p.phase += step;
    if (p.phase >= 1.0) {
        p.phase -= static_cast<double>(static_cast<long long>(p.phase));
        p.from = p.to;
        p.to = unitNoise(sp);
    }
    return p.min + (p.max - p.min) * unit;
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_randi_create(sp_randi** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_randi_destroy(sp_randi** p);

// Range 0 ... 1 at 3 Hz, at the record's rate, with its first two values drawn. Control thread.
int sp_randi_init(sp_data* sp, sp_randi* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_randi_compute(sp_data* sp, sp_randi* p, const SPFLOAT* in, SPFLOAT* out);
