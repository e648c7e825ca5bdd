#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>

// Bit-crusher module: sample-and-hold at a reduced rate, then quantisation to a bit depth; mono.
//
// Inputs: `bitdepth` (bits, any value; below 1 or not finite counts as 1) and `srate` (the rate in hertz at
// which new samples are taken, independent of the engine's rate).
//
// Hold: a phase advances by srate / (the record's rate) every sample; when it reaches 1 the
// input is taken and held (and 1 is subtracted), so srate at or above the engine rate takes
// every sample and holds nothing, and srate 0 (or below) holds the sample taken last. The
// first sample after `init` is always taken.
// Quantisation: with s = 2^(bitdepth - 1) (bit depths above 64 count as 64), out = round(held x s) / s (values beyond +-1 are
// quantised on the same grid, not limited).
// Reference: the bit-depth and sample-rate reduction ("decimation") effect as described in
// U. Zoelzer (ed.), "DAFX: Digital Audio Effects".
struct sp_bitcrush {
    SPFLOAT bitdepth = 8.0f;
    SPFLOAT srate = 10000.0f;

    double phase = 1.0;
    float held = 0.0f;
    // Derived from `cachedBits` and `cachedRate`: recomputed only when an input changes.
    float cachedBits = 8.0f;
    float cachedRate = 10000.0f;
    double scale = 128.0;
    double inverseScale = 1.0 / 128.0;
    double increment = 10000.0 / 44100.0;
    double inverseEngineRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// Recomputes the derived values of `p` for its present inputs. Any thread.
inline void bitcrushUpdate(sp_bitcrush& p) noexcept
{
    p.cachedBits = p.bitdepth;
    p.cachedRate = p.srate;
    const double bits = std::isfinite(p.bitdepth) ? std::fmin(std::fmax(p.bitdepth, 1.0f), 64.0f) : 1.0;
    p.scale = std::exp2(bits - 1.0);
    p.inverseScale = 1.0 / p.scale;
    p.increment = std::isfinite(p.srate) && p.srate > 0.0f ? static_cast<double>(p.srate) * p.inverseEngineRate : 0.0;
}

// One sample of `p`. Render thread.
inline float bitcrushSample(sp_bitcrush& p, float in) noexcept
{
    if (p.bitdepth != p.cachedBits || p.srate != p.cachedRate) bitcrushUpdate(p);
    if (p.phase >= 1.0) {
        p.held = in;
        p.phase -= std::floor(p.phase);
    }
    p.phase += p.increment;
    // In double precision, so no finite input overflows on the grid.
    return static_cast<float>(std::nearbyint(static_cast<double>(p.held) * p.scale) * p.inverseScale);
}

} // namespace platform::soundpipe

// Creates a bit crusher into *p; SP_OK on success. Control thread.
int sp_bitcrush_create(sp_bitcrush** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_bitcrush_destroy(sp_bitcrush** p);

// Bit depth 8, rate 10000 Hz at the record's rate, nothing held. Control thread.
int sp_bitcrush_init(sp_data* sp, sp_bitcrush* p);

// One sample: *out = the held and quantised *in. Render thread.
int sp_bitcrush_compute(sp_data* sp, sp_bitcrush* p, const SPFLOAT* in, SPFLOAT* out);
