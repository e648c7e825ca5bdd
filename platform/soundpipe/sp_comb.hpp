#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

// Comb-filter module: echoes that repeat every loop time and die away by 60 dB over the
// reverberation time, mono.
//
// Input: `revtime` (seconds for a 60 dB decay). The loop time is set at init.
//
// Per sample: y = the line's sample one loop back; the line takes in + g y; out = y, with the
// loop gain g = 0.001^(loop / revtime). A revtime of 0 or less (or not a number) recirculates
// nothing (g = 0), so the output is the input delayed by one loop.
// Reference: M. R. Schroeder, "Natural Sounding Artificial Reverberation", J. Audio Eng. Soc.
// 10(3), 1962 (the recirculating comb filter and its decay time).
namespace platform::soundpipe {

// The state the comb and all-pass modules share: the reverberation time, the loop line and the
// loop gain derived from them.
struct LoopLine {
    SPFLOAT revtime = 3.5f;

    std::vector<SPFLOAT> line;
    std::uint32_t position = 0;
    double loopSeconds = 0.1;
    // The loop gain for `cachedRevtime`: recomputed only when the time changes.
    float cachedRevtime = -1.0f;
    float gain = 0.0f;
};

} // namespace platform::soundpipe

struct sp_comb : platform::soundpipe::LoopLine {};

namespace platform::soundpipe {

// The loop gain of a loop of `loopSeconds` for a 60 dB decay over `revtime`. Any thread (pure function).
inline float loopGain(double loopSeconds, float revtime) noexcept
{
    if (!(revtime > 0.0f)) return 0.0f;
    return static_cast<float>(std::pow(0.001, loopSeconds / static_cast<double>(revtime)));
}

// The loop set-up of the comb and all-pass modules: a silent line of `looptime` seconds at the
// record's rate, at least one sample; SP_NOT_OK and no line for a time that is not finite, above
// an hour or out of memory. Control thread.
template <class Module>
int initLoopLine(sp_data* sp, Module* p, SPFLOAT looptime)
{
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    p->line.clear();
    p->position = 0;
    p->revtime = 3.5f;
    p->cachedRevtime = -1.0f;
    if (!std::isfinite(looptime) || looptime > 3600.0f) return SP_NOT_OK;
    const double rate = static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    const double samples = std::max(1.0, std::nearbyint(static_cast<double>(looptime) * rate));
    p->loopSeconds = samples / rate;
    try {
        p->line.assign(static_cast<std::size_t>(samples), 0.0f);
    } catch (const std::bad_alloc&) {
        p->line.clear();
        return SP_NOT_OK;
    }
    return SP_OK;
}

// The loop gain of a comb or all-pass module for its present revtime, recomputed only when the
// revtime changed. Render thread.
template <class Module>
inline void refreshLoopGain(Module& p) noexcept
{
    if (p.revtime == p.cachedRevtime) return;
    p.cachedRevtime = p.revtime;
    p.gain = loopGain(p.loopSeconds, p.revtime);
}

// One sample of the comb `p`. Render thread.
inline float combSample(sp_comb& p, float in) noexcept
{
    if (p.line.empty()) return 0.0f;
    refreshLoopGain(p);
    const float y = p.line[p.position];
    float stored = in + p.gain * y;
    if (std::fabs(stored) < 1e-30f) stored = 0.0f;
    p.line[p.position] = stored;
    if (++p.position == p.line.size()) p.position = 0;
    return y;
}

} // namespace platform::soundpipe

// Creates a comb filter into *p; SP_OK on success. Control thread.
int sp_comb_create(sp_comb** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_comb_destroy(sp_comb** p);

// A silent loop of `looptime` seconds at the record's rate (at least one sample; SP_NOT_OK and no
// line, which renders silence, for a time that is not finite, above an hour or out of memory),
// revtime 3.5 s. Control thread.
int sp_comb_init(sp_data* sp, sp_comb* p, SPFLOAT looptime);

// One sample: *out = the comb's output. Render thread.
int sp_comb_compute(sp_data* sp, sp_comb* p, const SPFLOAT* in, SPFLOAT* out);
