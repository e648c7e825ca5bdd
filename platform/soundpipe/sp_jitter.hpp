#pragma once

#include "platform/soundpipe/sp_randh.hpp"

#include <cmath>

// Jitter module: a smooth random signal in -amp ... amp. It moves between random points
// along cosine segments whose rate is itself drawn anew, between `cpsMin` and `cpsMax`
// segments a second, at every point.
//
// Fields: `amp` (peak level), `cpsMin`, `cpsMax` (segments per second).
struct sp_jitter {
    float amp = 0.5f;
    float cpsMin = 0.5f;
    float cpsMax = 4.0f;
    double phase = 0.0; // position in the current segment, 0 ... 1
    double rate = 1.0;  // segments per second of the current segment
    float from = 0.0f;  // bipolar, -1 ... 1
    float to = 0.0f;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float jitterStep(sp_data& sp, sp_jitter& p) noexcept {
    const float shape = 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(p.phase));
    const float y = p.from + (p.to - p.from) * shape;
    if (p.rate > 0.0) p.phase += p.rate * p.inverseRate;
    if (p.phase >= 1.0) {
        p.phase = 0.0;
        p.from = p.to;
        p.to = uniformNoise(sp);
        const float lo = p.cpsMin < p.cpsMax ? p.cpsMin : p.cpsMax;
        const float hi = p.cpsMin < p.cpsMax ? p.cpsMax : p.cpsMin;
        p.rate = static_cast<double>(lo + (hi - lo) * unitNoise(sp));
    }
    return p.amp * y;
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_jitter_create(sp_jitter** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_jitter_destroy(sp_jitter** p);

// Amplitude 0.5, 0.5 to 4 segments a second, at the record's rate. Control thread.
int sp_jitter_init(sp_data* sp, sp_jitter* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_jitter_compute(sp_data* sp, sp_jitter* p, const SPFLOAT* in, SPFLOAT* out);
