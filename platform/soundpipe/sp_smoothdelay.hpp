#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Smooth variable delay module: a feedback delay whose time glides to each new `del` over
// about `interp` frames instead of jumping, read between samples by linear interpolation.
//
// Fields: `feedback` (gain of the recirculated signal), `del` (seconds, held to the line),
// `maxdel` (seconds, the line's length, set at init), `interp` (frames of the glide, set at
// init; below 1 jumps).
struct sp_smoothdelay {
    float feedback = 0.0f;
    float del = 0.5f;
    float maxdel = 1.0f;
    int interp = 1024;
    std::vector<SPFLOAT> line;
    std::size_t write = 0;
    double current = -1.0;   // the delay in frames now; negative before the first frame
    double coefficient = 0.0;
    double rate = 44100.0;
};

namespace platform::soundpipe {

// One sample of `p` for the input `in`. Render thread.
inline float smoothdelayStep(sp_smoothdelay& p, float in) noexcept {
    const std::size_t size = p.line.size();
    double target = static_cast<double>(p.del) * p.rate;
    if (!(target >= 1.0)) target = 1.0;
    if (target > static_cast<double>(size - 1)) target = static_cast<double>(size - 1);
    p.current = p.current < 0.0 ? target : p.current * p.coefficient + target * (1.0 - p.coefficient);
    double read = static_cast<double>(p.write) - p.current;
    if (read < 0.0) read += static_cast<double>(size);
    const auto i = static_cast<std::size_t>(read);
    const float fraction = static_cast<float>(read - static_cast<double>(i));
    const std::size_t j = i + 1 == size ? 0 : i + 1;
    const float y = p.line[i] + (p.line[j] - p.line[i]) * fraction;
    p.line[p.write] = in + p.feedback * y;
    if (++p.write == size) p.write = 0;
    return y;
}

} // namespace platform::soundpipe

// Creates a delay into *p; SP_OK on success. Control thread.
int sp_smoothdelay_create(sp_smoothdelay** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_smoothdelay_destroy(sp_smoothdelay** p);

// A silent line of `maxdel` seconds (at least two frames, at most ten minutes) and a glide of
// `interp` frames. Control thread.
int sp_smoothdelay_init(sp_data* sp, sp_smoothdelay* p, SPFLOAT maxdel, std::uint32_t interp);

// One sample of `in` into *out. Render thread.
int sp_smoothdelay_compute(sp_data* sp, sp_smoothdelay* p, const SPFLOAT* in, SPFLOAT* out);
