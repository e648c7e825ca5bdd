#pragma once

#include "platform/soundpipe/sp_tenv.hpp"

#include <cmath>

// Triggered exponential envelope module: on a trigger (any non-zero input) it rises towards
// 1 with the time constant `atk` for `atk` + `hold` seconds, then falls towards 0 with the
// time constant `rel`; below 0.00001 it reads 0. It reads 0 before its first trigger.
//
// Fields: `atk`, `hold`, `rel` (seconds), read at each trigger.
struct sp_tenvx {
    float atk = 0.1f;
    float hold = 0.3f;
    float rel = 0.2f;
    long long frame = 0;
    long long attackFrames = 0, holdFrames = 0, releaseFrames = 0;
    bool running = false;
    double level = 0.0;
    double attackCoefficient = 0.0; // share of the distance to the target kept per frame
    double releaseCoefficient = 0.0;
    double rate = 44100.0;
};

namespace platform::soundpipe {

// The per-frame coefficient of a one-pole approach with time constant `seconds`. Any thread.
inline double approachCoefficient(float seconds, double rate) noexcept {
    const double frames = static_cast<double>(seconds) * rate;
    return frames >= 1.0 ? std::exp(-1.0 / frames) : 0.0;
}

// One sample of `p` for the trigger `trigger`. Render thread.
inline float tenvxStep(sp_tenvx& p, float trigger) noexcept {
    if (trigger != 0.0f) {
        startStages(p);
        p.level = 0.0;
        p.attackCoefficient = approachCoefficient(p.atk, p.rate);
        p.releaseCoefficient = approachCoefficient(p.rel, p.rate);
    }
    if (!p.running) return 0.0f;
    if (p.frame++ < p.attackFrames + p.holdFrames) {
        p.level = 1.0 - (1.0 - p.level) * p.attackCoefficient;
    } else {
        p.level *= p.releaseCoefficient;
        if (p.level < 0.00001) {
            p.level = 0.0;
            p.running = false;
        }
    }
    return static_cast<float>(p.level);
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_tenvx_create(sp_tenvx** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_tenvx_destroy(sp_tenvx** p);

// Attack 0.1 s, hold 0.3 s, release 0.2 s, silent until triggered. Control thread.
int sp_tenvx_init(sp_data* sp, sp_tenvx* p);

// One sample into *out; `in` is the trigger (null counts as 0). Render thread.
int sp_tenvx_compute(sp_data* sp, sp_tenvx* p, const SPFLOAT* in, SPFLOAT* out);
