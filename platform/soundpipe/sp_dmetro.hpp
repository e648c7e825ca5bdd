#pragma once

#include "platform/soundpipe/sp_metro.hpp"

// Period metronome module: a trigger (one frame of 1, else 0) every `time` seconds, the
// first one on the first frame.
//
// Fields: `time` (seconds between triggers; 0 or less stops after the first).
struct sp_dmetro {
    float time = 1.0f;
    double phase = 1.0;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float dmetroStep(sp_dmetro& p) noexcept {
    const double cycles = p.time > 0.0f ? p.inverseRate / static_cast<double>(p.time) : 0.0;
    return triggerClockStep(p.phase, cycles);
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_dmetro_create(sp_dmetro** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_dmetro_destroy(sp_dmetro** p);

// One second at the record's rate, firing on the next frame. Control thread.
int sp_dmetro_init(sp_data* sp, sp_dmetro* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_dmetro_compute(sp_data* sp, sp_dmetro* p, const SPFLOAT* in, SPFLOAT* out);
