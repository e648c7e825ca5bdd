#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Pitch-shifter module: two crossfaded taps sweeping a delay line, mono.
//
// Inputs: `shift` (semitones), `window` (samples; held to 2...10000) and `xfade` (samples;
// held to 0 and below the window).
//
// With ratio r = 2^(shift / 12) a phase p runs through [0, window), moving by 1 - r each
// sample. Tap A reads the line p samples back (0 is the present input), tap B p + window
// samples back (linear interpolation); out = g A + (1 - g) B with g = min(p / xfade, 1) (1 for a crossfade of 0).
// Where p wraps, the tap that jumps is silent, so the output stays continuous; the pitch moves
// by r and the duration is kept. Shift 0 is a delay of window samples.
// Reference: the delay-line pitch shifter with two crossfaded taps, U. Zoelzer (ed.), "DAFX:
// Digital Audio Effects", "Pitch shifting".
struct sp_pshift {
    SPFLOAT shift = 0.0f;
    SPFLOAT window = 1024.0f;
    SPFLOAT xfade = 512.0f;

    std::vector<SPFLOAT> line;
    std::uint32_t write = 0;
    double phase = 0.0;
    // Derived from the cached inputs: recomputed only when an input changes.
    float cachedShift = 0.0f;
    float cachedWindow = 1024.0f;
    float cachedXfade = 512.0f;
    double step = 0.0;
    double length = 1024.0;
    double inverseXfade = 1.0 / 512.0;
};

namespace platform::soundpipe {

// The longest window of the module, in samples.
inline constexpr double kPshiftLongestWindow = 10000.0;

// Recomputes the derived values of `p` for its present inputs. Any thread.
inline void pshiftUpdate(sp_pshift& p) noexcept
{
    p.cachedShift = p.shift;
    p.cachedWindow = p.window;
    p.cachedXfade = p.xfade;
    const double semitones = std::isfinite(p.shift) ? std::clamp(static_cast<double>(p.shift), -120.0, 120.0) : 0.0;
    p.step = 1.0 - std::exp2(semitones / 12.0);
    p.length = p.window >= 2.0f ? std::min(static_cast<double>(p.window), kPshiftLongestWindow) : 2.0;
    const double fade = p.xfade > 0.0f ? std::min(static_cast<double>(p.xfade), p.length - 1.0) : 0.0;
    p.inverseXfade = fade > 0.0 ? 1.0 / fade : 0.0;
    p.phase = std::fmod(p.phase, p.length);
}

// The line read `delay` samples back from the sample written last (0 is that sample). Render thread.
inline float pshiftRead(const sp_pshift& p, double delay) noexcept
{
    const auto size = static_cast<std::uint32_t>(p.line.size());
    const auto whole = static_cast<std::uint32_t>(delay);
    const auto fraction = static_cast<float>(delay - whole);
    const std::uint32_t near = (p.write + size - whole) % size;
    const std::uint32_t far = near == 0 ? size - 1 : near - 1;
    return p.line[near] + (p.line[far] - p.line[near]) * fraction;
}

// One sample of `p`. Render thread.
inline float pshiftSample(sp_pshift& p, float in) noexcept
{
    if (p.line.size() < 2 * static_cast<std::size_t>(kPshiftLongestWindow) + 4) return 0.0f;
    if (p.shift != p.cachedShift || p.window != p.cachedWindow || p.xfade != p.cachedXfade) pshiftUpdate(p);
    p.line[p.write] = std::fabs(in) < 1e-30f ? 0.0f : in;
    const float a = pshiftRead(p, p.phase);
    const float b = pshiftRead(p, p.phase + p.length);
    const float g = p.inverseXfade > 0.0 ? static_cast<float>(std::min(p.phase * p.inverseXfade, 1.0)) : 1.0f;
    if (++p.write == p.line.size()) p.write = 0;
    p.phase += p.step;
    if (p.phase >= p.length) p.phase -= p.length;
    if (p.phase < 0.0) p.phase += p.length;
    // Far from 0 after a wrap by rounding: keep the phase inside the window.
    if (!(p.phase >= 0.0 && p.phase < p.length)) p.phase = 0.0;
    return g * a + (1.0f - g) * b;
}

} // namespace platform::soundpipe

// Creates a pitch shifter into *p; SP_OK on success. Control thread.
int sp_pshift_create(sp_pshift** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_pshift_destroy(sp_pshift** p);

// A silent line for the longest window, shift 0, window 1024, crossfade 512. Control thread.
int sp_pshift_init(sp_data* sp, sp_pshift* p);

// One sample: *out = the shifted signal. Render thread.
int sp_pshift_compute(sp_data* sp, sp_pshift* p, const SPFLOAT* in, SPFLOAT* out);
