#pragma once

#include "platform/soundpipe/sp_data.hpp"

// Triggered linear envelope module: on a trigger (any non-zero input) it rises from 0 to 1
// over `atk` seconds, holds 1 for `hold` seconds and falls to 0 over `rel` seconds; it reads
// 0 before its first trigger and after the fall. A new trigger restarts it from 0.
//
// Fields: `atk`, `hold`, `rel` (seconds; 0 or less skips the stage), read at each trigger.
struct sp_tenv {
    float atk = 0.1f;
    float hold = 0.3f;
    float rel = 0.2f;
    long long frame = 0; // frames since the trigger
    long long attackFrames = 0, holdFrames = 0, releaseFrames = 0;
    bool running = false;
    double rate = 44100.0;
};

namespace platform::soundpipe {

// Whole frames of `seconds` at `rate`, 0 for none or an unusable value. Any thread.
inline long long stageFrames(float seconds, double rate) noexcept {
    const double frames = static_cast<double>(seconds) * rate;
    return frames >= 1.0 && frames < 9.0e15 ? static_cast<long long>(frames) : 0;
}

// Starts the stages of `p` (any envelope with the three stage lengths). Render thread.
template <class Envelope>
inline void startStages(Envelope& p) noexcept {
    p.attackFrames = stageFrames(p.atk, p.rate);
    p.holdFrames = stageFrames(p.hold, p.rate);
    p.releaseFrames = stageFrames(p.rel, p.rate);
    p.frame = 0;
    p.running = true;
}

// One sample of `p` for the trigger `trigger`. Render thread.
inline float tenvStep(sp_tenv& p, float trigger) noexcept {
    if (trigger != 0.0f) startStages(p);
    if (!p.running) return 0.0f;
    const long long t = p.frame++;
    if (t < p.attackFrames) return static_cast<float>(t) / static_cast<float>(p.attackFrames);
    const long long afterHold = p.attackFrames + p.holdFrames;
    if (t < afterHold) return 1.0f;
    if (t < afterHold + p.releaseFrames)
        return 1.0f - static_cast<float>(t - afterHold) / static_cast<float>(p.releaseFrames);
    p.running = false;
    return 0.0f;
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_tenv_create(sp_tenv** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_tenv_destroy(sp_tenv** p);

// Attack 0.1 s, hold 0.3 s, release 0.2 s, silent until triggered. Control thread.
int sp_tenv_init(sp_data* sp, sp_tenv* p);

// One sample into *out; `in` is the trigger (null counts as 0). Render thread.
int sp_tenv_compute(sp_data* sp, sp_tenv* p, const SPFLOAT* in, SPFLOAT* out);
