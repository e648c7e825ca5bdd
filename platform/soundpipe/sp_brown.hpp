#pragma once

#include "platform/soundpipe/sp_noise.hpp"

// Brownian noise module: white noise from the record's random source through a leaky
// integrator, falling by 6 dB per octave above 10 Hz, held within [-1, 1].
//
// y <- c y + g w with c = 1 - 2 pi 10 / sr and g chosen for an RMS level of 0.25 at every
// rate (g = sqrt(3 x 0.0625 x (1 - c^2)) for w uniform in [-1, 1)); values beyond +-1 are
// clamped, so the output is bounded whatever the rate.
struct sp_brown {
    double level = 0.0;
    double leak = 0.0;
    double gain = 0.0;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float brownStep(sp_data& sp, sp_brown& p) noexcept {
    double y = p.leak * p.level + p.gain * static_cast<double>(uniformNoise(sp));
    if (y > 1.0) y = 1.0;
    if (y < -1.0) y = -1.0;
    p.level = y;
    return static_cast<float>(y);
}

} // namespace platform::soundpipe

// Creates a Brownian-noise module into *p; SP_OK on success. Control thread.
int sp_brown_create(sp_brown** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_brown_destroy(sp_brown** p);

// Starts at 0 with the leak and gain of the record's rate. Control thread.
int sp_brown_init(sp_data* sp, sp_brown* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_brown_compute(sp_data* sp, sp_brown* p, const SPFLOAT* in, SPFLOAT* out);
