#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

// Auto-wah module: an envelope follower sweeping a resonant band-pass filter, mono.
//
// Inputs (the module's labels): `wah` (0 to 1, the width of the sweep), `wet_dry` (percent of
// filtered signal, 0 to 100) and `level` (overall output gain).
//
// The follower tracks |in| with a 5 ms attack and a 100 ms release; its level e (times 4, held
// to 0...1) sets the centre frequency fc = 200 Hz x 2^(5 x wah x e), so wah 0 stays at 200 Hz and
// wah 1 sweeps up to 6400 Hz (held below 0.45 of the rate). The band-pass is a state-variable
// filter in trapezoidal form with Q = 3 (peak gain 3 at fc).
// out = level x (wet x band-pass + (1 - wet) x in), wet = wet_dry / 100 held to 0...1
// (a wah or wet_dry that is not a number counts as 0).
// References: J. Chamberlin, "Musical Applications of Microprocessors" (state-variable filter);
// V. Zavalishin, "The Art of VA Filter Design" (its trapezoidal form); U. Zoelzer (ed.), "DAFX"
// (the envelope-controlled wah).
struct sp_autowah {
    SPFLOAT wah = 0.0f;
    SPFLOAT wet_dry = 100.0f;
    SPFLOAT level = 0.1f;

    double envelope = 0.0;
    double s1 = 0.0; // the filter's two integrator states
    double s2 = 0.0;
    double attack = 0.0;
    double release = 0.0;
    double piOverRate = std::numbers::pi / 44100.0;
    double maximumFrequency = 0.45 * 44100.0;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float autowahSample(sp_autowah& p, float in) noexcept
{
    constexpr double kDamping = 1.0 / 3.0; // 1 / Q
    const double x = static_cast<double>(in);
    const double rectified = std::fabs(x);
    const double c = rectified > p.envelope ? p.attack : p.release;
    p.envelope = c * p.envelope + (1.0 - c) * rectified;
    if (p.envelope < 1e-12) p.envelope = 0.0;
    const double e = std::min(1.0, 4.0 * p.envelope);
    // Comparisons that a value which is not a number fails give 0.
    const double wah = p.wah > 0.0f ? std::min(static_cast<double>(p.wah), 1.0) : 0.0;
    const double fc = std::min(200.0 * std::exp2(5.0 * wah * e), p.maximumFrequency);
    const double g = std::tan(fc * p.piOverRate);
    const double h = 1.0 / (1.0 + g * (g + kDamping));
    const double hp = (x - (kDamping + g) * p.s1 - p.s2) * h;
    const double bp = g * hp + p.s1;
    p.s1 = g * hp + bp;
    const double lp = g * bp + p.s2;
    p.s2 = g * bp + lp;
    if (std::fabs(p.s1) < 1e-20) p.s1 = 0.0;
    if (std::fabs(p.s2) < 1e-20) p.s2 = 0.0;
    const double wet = p.wet_dry > 0.0f ? std::min(static_cast<double>(p.wet_dry) * 0.01, 1.0) : 0.0;
    return static_cast<float>(static_cast<double>(p.level) * (wet * bp + (1.0 - wet) * x));
}

} // namespace platform::soundpipe

// Creates an auto-wah into *p; SP_OK on success. Control thread.
int sp_autowah_create(sp_autowah** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_autowah_destroy(sp_autowah** p);

// Wah 0, wet_dry 100, level 0.1 at the record's rate, filter and follower at rest. Control thread.
int sp_autowah_init(sp_data* sp, sp_autowah* p);

// One sample: *out = the filtered *in. Render thread.
int sp_autowah_compute(sp_data* sp, sp_autowah* p, const SPFLOAT* in, SPFLOAT* out);
