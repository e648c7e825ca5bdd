#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstddef>
#include <vector>

// Feedback delay module: a fixed delay of `time` seconds (set at init, at least one frame)
// with the delayed signal fed back at `feedback`.
//
// Fields: `feedback` (gain of the recirculated signal; keep below 1 in magnitude to decay),
// `time` (seconds, read at init).
struct sp_delay {
    float feedback = 0.0f;
    float time = 1.0f;
    std::vector<SPFLOAT> line;
    std::size_t position = 0;
};

namespace platform::soundpipe {

// One sample of `p` for the input `in`. Render thread.
inline float delayStep(sp_delay& p, float in) noexcept {
    const float y = p.line[p.position];
    p.line[p.position] = in + p.feedback * y;
    if (++p.position == p.line.size()) p.position = 0;
    return y;
}

} // namespace platform::soundpipe

// Creates a delay into *p; SP_OK on success. Control thread.
int sp_delay_create(sp_delay** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_delay_destroy(sp_delay** p);

// A silent line of `time` seconds (at least one frame, at most ten minutes). Control thread.
int sp_delay_init(sp_data* sp, sp_delay* p, SPFLOAT time);

// One sample of `in` into *out. Render thread.
int sp_delay_compute(sp_data* sp, sp_delay* p, const SPFLOAT* in, SPFLOAT* out);
