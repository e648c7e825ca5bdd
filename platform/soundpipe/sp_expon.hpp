#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>

// Exponential segment module: on a trigger (any non-zero input) an exponential curve from
// `a` to `b` over `dur` seconds, then `b` held; until its first trigger it holds `b`.
//
// Fields: `a` (start), `dur` (seconds; 0 or less jumps to `b`), `b` (end), read at each
// trigger. An exponential curve cannot reach or cross 0: an end value of 0, or one of the
// other sign than the start, is taken as 0.00001 of the start's sign (and a start of 0 as
// 0.00001), so the curve stays finite and decays towards silence.
struct sp_expon {
    float a = 1.0f;
    float dur = 0.5f;
    float b = 0.00001f;
    double value = 0.00001;
    double factor = 1.0;
    long long remaining = 0;
    double rate = 44100.0;
};

namespace platform::soundpipe {

// `x` kept away from 0 on the side of `sign` (0.00001 at least). Any thread (pure function).
inline double awayFromZero(double x, double sign) noexcept {
    constexpr double kSmallest = 0.00001;
    const double s = sign < 0.0 ? -1.0 : 1.0;
    return x * s >= kSmallest ? x : s * kSmallest;
}

// One sample of `p` for the trigger `trigger`. Render thread.
inline float exponStep(sp_expon& p, float trigger) noexcept {
    if (trigger != 0.0f) {
        const double frames = static_cast<double>(p.dur) * p.rate;
        const double a = awayFromZero(p.a, p.a);
        const double b = awayFromZero(p.b, a);
        if (frames >= 1.0 && frames < 9.0e15) {
            p.remaining = static_cast<long long>(frames);
            p.value = a;
            p.factor = std::pow(b / a, 1.0 / frames);
        } else {
            p.remaining = 0;
        }
    }
    if (p.remaining <= 0) return static_cast<float>(p.value = awayFromZero(p.b, p.a));
    const double y = p.value;
    p.value *= p.factor;
    --p.remaining;
    return static_cast<float>(y);
}

} // namespace platform::soundpipe

// Creates a module into *p; SP_OK on success. Control thread.
int sp_expon_create(sp_expon** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_expon_destroy(sp_expon** p);

// 1 to 0.00001 over half a second, holding the end until triggered, at the record's rate.
// Control thread.
int sp_expon_init(sp_data* sp, sp_expon* p);

// One sample into *out; `in` is the trigger (null counts as 0). Render thread.
int sp_expon_compute(sp_data* sp, sp_expon* p, const SPFLOAT* in, SPFLOAT* out);
