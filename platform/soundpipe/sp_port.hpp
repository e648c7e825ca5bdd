#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>

// Portamento module: a one-pole glide towards the input that covers half the distance in
// `htime` seconds. The first frame takes the input as it is.
//
// Fields: `htime` (seconds; 0 or less follows the input at once).
struct sp_port {
    float htime = 0.02f;
    float cachedHtime = -1.0f;
    double coefficient = 0.0;
    double value = 0.0;
    bool first = true;
    double rate = 44100.0;
};

namespace platform::soundpipe {

// One sample of `p` for the input `in`. Render thread.
inline float portStep(sp_port& p, float in) noexcept {
    if (p.htime != p.cachedHtime) {
        const double frames = static_cast<double>(p.htime) * p.rate;
        p.coefficient = frames > 0.0 && frames < 1.0e12 ? std::pow(0.5, 1.0 / frames) : 0.0;
        p.cachedHtime = p.htime;
    }
    if (p.first) {
        p.value = in;
        p.first = false;
    }
    p.value = p.coefficient * p.value + (1.0 - p.coefficient) * in;
    return static_cast<float>(p.value);
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_port_create(sp_port** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_port_destroy(sp_port** p);

// A half time of `htime` seconds at the record's rate. Control thread.
int sp_port_init(sp_data* sp, sp_port* p, SPFLOAT htime);

// One sample of `in` into *out. Render thread.
int sp_port_compute(sp_data* sp, sp_port* p, const SPFLOAT* in, SPFLOAT* out);
