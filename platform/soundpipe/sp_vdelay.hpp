#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

// Variable delay module: a delay line read at a time that may change every sample, with
// feedback, mono.
//
// Inputs: `del` (seconds; held between one sample and the line's length given to init) and
// `feedback` (the share of the delayed signal written back with the input).
//
// Per sample: y = the line read `del` seconds back, interpolating linearly between samples;
// the line takes in + feedback x y; out = y. Delays under one sample are held at one sample, so
// a time of 0 delays by one sample; a time within a thousandth of a sample of a whole count
// counts as that count. A line whose init failed (or never ran) gives 0.
// Reference: the interpolating variable delay of the Music N family ("vdelay"), J. O. Smith,
// "Physical Audio Signal Processing", "Delay Lines" (linear interpolation).
struct sp_vdelay {
    SPFLOAT del = 0.0f;
    SPFLOAT feedback = 0.0f;

    std::vector<SPFLOAT> line;
    std::uint32_t write = 0;
    // The delay in samples for `cachedDel`: recomputed only when the time changes.
    float cachedDel = -1.0f;
    std::uint32_t whole = 1;
    float fraction = 0.0f;
    double rate = 44100.0;
};

namespace platform::soundpipe {

// Recomputes the delay in samples of `p` for its present time. Any thread.
inline void vdelayUpdate(sp_vdelay& p) noexcept
{
    p.cachedDel = p.del;
    const double longest = static_cast<double>(p.line.size()) - 2.0;
    double samples = static_cast<double>(p.del) * p.rate;
    // Single-precision seconds miss whole counts by a little (0.1 s is 99.9999985 samples at 1 kHz).
    if (std::fabs(samples - std::nearbyint(samples)) < 1e-3) samples = std::nearbyint(samples);
    if (!(samples >= 1.0)) samples = 1.0;
    if (samples > longest) samples = longest;
    p.whole = static_cast<std::uint32_t>(samples);
    p.fraction = static_cast<float>(samples - static_cast<double>(p.whole));
}

// One sample of `p`. Render thread.
inline float vdelaySample(sp_vdelay& p, float in) noexcept
{
    const auto size = static_cast<std::uint32_t>(p.line.size());
    if (size < 3) return 0.0f;
    if (p.del != p.cachedDel) vdelayUpdate(p);
    std::uint32_t near = p.write >= p.whole ? p.write - p.whole : p.write + size - p.whole;
    const std::uint32_t far = near == 0 ? size - 1 : near - 1;
    const float y = p.line[near] + (p.line[far] - p.line[near]) * p.fraction;
    float stored = in + p.feedback * y;
    if (std::fabs(stored) < 1e-30f) stored = 0.0f;
    p.line[p.write] = stored;
    if (++p.write == size) p.write = 0;
    return y;
}

} // namespace platform::soundpipe

// Creates a variable delay into *p; SP_OK on success. Control thread.
int sp_vdelay_create(sp_vdelay** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_vdelay_destroy(sp_vdelay** p);

// A silent line of `maxdel` seconds at the record's rate (at least a few samples; SP_NOT_OK and
// no line for a length that is not finite or out of memory), time 0 and feedback 0. Control thread.
int sp_vdelay_init(sp_data* sp, sp_vdelay* p, SPFLOAT maxdel);

// One sample: *out = the delayed signal. Render thread.
int sp_vdelay_compute(sp_data* sp, sp_vdelay* p, const SPFLOAT* in, SPFLOAT* out);

// Silences the line; time and feedback stay. Control thread, or the render thread between samples.
int sp_vdelay_reset(sp_data* sp, sp_vdelay* p);
