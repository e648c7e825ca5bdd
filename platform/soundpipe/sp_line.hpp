#pragma once

#include "platform/soundpipe/sp_data.hpp"

// Line segment module: on a trigger (any non-zero input) a straight line from `a` to `b`
// over `dur` seconds, then `b` held. Until its first trigger it holds `b`, so a triggered
// voice stays at its end value (often silence) until played.
//
// Fields: `a` (start), `dur` (seconds; 0 or less jumps to `b`), `b` (end), read at each
// trigger.
struct sp_line {
    float a = 0.0f;
    float dur = 0.5f;
    float b = 1.0f;
    double value = 1.0;
    double step = 0.0;
    long long remaining = 0; // frames left in the segment
    double rate = 44100.0;
};

namespace platform::soundpipe {

// One sample of `p` for the trigger `trigger`. Render thread.
inline float lineStep(sp_line& p, float trigger) noexcept {
    if (trigger != 0.0f) {
        const double frames = static_cast<double>(p.dur) * p.rate;
        if (frames >= 1.0 && frames < 9.0e15) {
            p.remaining = static_cast<long long>(frames);
            p.value = p.a;
            p.step = (static_cast<double>(p.b) - p.a) / frames;
        } else {
            p.remaining = 0;
            p.value = p.b;
        }
    }
    if (p.remaining <= 0) return static_cast<float>(p.value = p.b);
    const double y = p.value;
    p.value += p.step;
    --p.remaining;
    return static_cast<float>(y);
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_line_create(sp_line** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_line_destroy(sp_line** p);

// 0 to 1 over half a second, holding 1 until triggered, at the record's rate. Control thread.
int sp_line_init(sp_data* sp, sp_line* p);

// One sample into *out; `in` is the trigger (null counts as 0). Render thread.
int sp_line_compute(sp_data* sp, sp_line* p, const SPFLOAT* in, SPFLOAT* out);
