#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

#include <cstddef>
#include <vector>

// String resonator module: a plucked-string loop that makes its input ring at `freq` and its
// harmonics. y[n] = x[n] + g L(A(y[n - N])), where A is a first-order all-pass giving the
// fractional part of the loop delay, L the two-point average (y + y[-1]) / 2, N a whole number
// of samples, and the loop delay N + A's delay + 1/2 equals rate / freq.
// Fields: `freq` fundamental in Hz (limited to 10 Hz ... 0.49 x rate), `fdbgain` feedback gain
// g (limited to -0.9995 ... 0.9995, so the loop always decays). At the k-th harmonic the gain is
// 1 / (1 - g cos(pi k freq / rate)); halfway between harmonics 1 / (1 + g cos(...)).
// The delay line is allocated by init for the lowest frequency at the record's rate; compute
// never allocates.
// Reference: D. A. Jaffe and J. O. Smith, "Extensions of the Karplus-Strong Plucked-String
// Algorithm", Computer Music Journal 7(2), 1983 (all-pass tuning, two-point loop filter).
struct sp_streson {
    float freq = 440.0f;   // fundamental, Hz
    float fdbgain = 0.8f;  // feedback gain
    // Loop settings for the fields last seen.
    float lastFreq = -1.0f;
    float lastGain = -2.0f;
    std::size_t delay = 1; // whole-sample delay N
    double allpass = 0.0;  // all-pass coefficient
    double gain = 0.0;     // limited feedback gain
    // State.
    std::vector<float> line;
    std::size_t write = 0;
    double apIn = 0.0;
    double apOut = 0.0;
    double average = 0.0;
    double rate = 44100.0;
};

namespace platform::soundpipe {

// The lowest fundamental the string resonator tunes to, Hz.
inline constexpr double kStringLowestHz = 10.0;

} // namespace platform::soundpipe

// Recomputes the loop settings for the module's fields. Render thread.
void sp_streson_tune(sp_streson* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_streson_create(sp_streson** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_streson_destroy(sp_streson** p);
// Fundamental 440 Hz, feedback 0.8 at the record's rate, the delay line allocated (when it is
// too short for the rate) and cleared. Control thread.
int sp_streson_init(sp_data* sp, sp_streson* p);
// One sample. Render thread.
inline int sp_streson_compute(sp_data*, sp_streson* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->freq != p->lastFreq || p->fdbgain != p->lastGain) sp_streson_tune(p);
    const std::size_t size = p->line.size();
    const std::size_t read = p->write >= p->delay ? p->write - p->delay : p->write + size - p->delay;
    const double v = p->line[read];
    const double ap = platform::soundpipe::flush(p->allpass * (v - p->apOut) + p->apIn);
    p->apIn = v;
    p->apOut = ap;
    const double lp = 0.5 * (ap + p->average);
    p->average = ap;
    const float y = platform::soundpipe::flush(static_cast<float>(*in + p->gain * lp));
    p->line[p->write] = y;
    p->write = p->write + 1 == size ? 0 : p->write + 1;
    *out = y;
    return SP_OK;
}
