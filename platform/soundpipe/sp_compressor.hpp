#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <algorithm>
#include <cmath>

// Compressor module: a feed-forward dynamic range compressor with a detector in the log
// domain, mono.
//
// Inputs: `ratio` (1 is unity, above 1 compresses; at or below 0, or not a number, counts as 1),
// `thresh` (dB), `atk` and `rel` (seconds; 0 or below acts at once).
//
// Per sample: the level x = 20 log10 |in| (at least -120 dB); the gain computer's reduction
// r = (x - thresh)(1 - 1/ratio) above the threshold, 0 below; the reduction is smoothed by a
// one-pole filter with the attack coefficient while it rises and the release coefficient while
// it falls (e^(-1 / (time x rate)), 0 for a time of 0); out = in x 10^(-smoothed / 20).
// Ratios below 1 expand above the threshold; the expanded level is held at the input's level or
// 0 dB, whichever is higher, so the gain stays finite.
// Reference: D. Giannoulis, M. Massberg, J. D. Reiss, "Digital Dynamic Range Compressor Design:
// A Tutorial and Analysis", J. Audio Eng. Soc. 60(6), 2012 (hard knee, log-domain detector).
struct sp_compressor {
    SPFLOAT ratio = 1.0f;
    SPFLOAT thresh = 0.0f;
    SPFLOAT atk = 0.1f;
    SPFLOAT rel = 0.1f;

    double reduction = 0.0; // the smoothed reduction in dB
    // Derived from the cached inputs: recomputed only when an input changes.
    float cachedRatio = 1.0f;
    float cachedAtk = 0.1f;
    float cachedRel = 0.1f;
    double slope = 0.0;
    double attack = 0.0;
    double release = 0.0;
    double rate = 44100.0;
};

namespace platform::soundpipe {

// The smoothing coefficient of a time in seconds at `rate`. Any thread (pure function).
inline double compressorCoefficient(float seconds, double rate) noexcept
{
    return seconds > 0.0f ? std::exp(-1.0 / (static_cast<double>(seconds) * rate)) : 0.0;
}

// Recomputes the derived values of `p` for its present inputs. Any thread.
inline void compressorUpdate(sp_compressor& p) noexcept
{
    p.cachedRatio = p.ratio;
    p.cachedAtk = p.atk;
    p.cachedRel = p.rel;
    p.slope = p.ratio > 0.0f ? 1.0 - 1.0 / static_cast<double>(p.ratio) : 0.0;
    p.attack = compressorCoefficient(p.atk, p.rate);
    p.release = compressorCoefficient(p.rel, p.rate);
}

// One sample of `p`. Render thread.
inline float compressorSample(sp_compressor& p, float in) noexcept
{
    if (p.ratio != p.cachedRatio || p.atk != p.cachedAtk || p.rel != p.cachedRel) compressorUpdate(p);
    const double level = 20.0 * std::log10(std::max(static_cast<double>(std::fabs(in)), 1e-6));
    const double over = level - static_cast<double>(p.thresh);
    double target = over > 0.0 ? over * p.slope : 0.0;
    if (target < 0.0) target = std::max(target, std::min(0.0, level));
    if (!std::isfinite(target)) target = 0.0;
    const double coefficient = target > p.reduction ? p.attack : p.release;
    p.reduction = coefficient * p.reduction + (1.0 - coefficient) * target;
    if (std::fabs(p.reduction) < 1e-12) p.reduction = 0.0;
    return static_cast<float>(static_cast<double>(in) * std::pow(10.0, -p.reduction / 20.0));
}

} // namespace platform::soundpipe

// Creates a compressor into *p; SP_OK on success. Control thread.
int sp_compressor_create(sp_compressor** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_compressor_destroy(sp_compressor** p);

// Ratio 1, threshold 0 dB, attack and release 0.1 s at the record's rate, no reduction. Control thread.
int sp_compressor_init(sp_data* sp, sp_compressor* p);

// One sample: *out = the compressed *in. Render thread.
int sp_compressor_compute(sp_data* sp, sp_compressor* p, const SPFLOAT* in, SPFLOAT* out);
