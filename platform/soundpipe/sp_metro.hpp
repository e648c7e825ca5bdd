#pragma once

#include "platform/soundpipe/sp_data.hpp"

// Metronome module: a trigger (one frame of 1, else 0) `freq` times a second, the first
// one on the first frame.
//
// Fields: `freq` (triggers per second; 0 or less stops after the first).
struct sp_metro {
    float freq = 2.0f;
    double phase = 1.0; // cycles since the last trigger; 1 or more fires
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One frame of a trigger clock advancing `cycles` a frame. Render thread.
inline float triggerClockStep(double& phase, double cycles) noexcept {
    float y = 0.0f;
    if (phase >= 1.0) {
        y = 1.0f;
        phase -= phase >= 2.0 ? phase : 1.0; // a clock that fell far behind starts afresh
    }
    if (cycles > 0.0) phase += cycles;
    return y;
}

// One sample of `p`. Render thread.
inline float metroStep(sp_metro& p) noexcept {
    return triggerClockStep(p.phase, static_cast<double>(p.freq) * p.inverseRate);
}

} // namespace platform::soundpipe

// Creates a metronome into *p; SP_OK on success. Control thread.
int sp_metro_create(sp_metro** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_metro_destroy(sp_metro** p);

// 2 Hz at the record's rate, firing on the next frame. Control thread.
int sp_metro_init(sp_data* sp, sp_metro* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_metro_compute(sp_data* sp, sp_metro* p, const SPFLOAT* in, SPFLOAT* out);
