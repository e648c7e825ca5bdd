#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

#include <cmath>
#include <numbers>

// Four-pole resonant ladder low-pass module: a zero-delay-feedback model of the transistor
// ladder, four trapezoidal one-pole low-passes in a loop with global negative feedback.
//
// Fields: `freq` cutoff in Hz (limited to 1 Hz ... 0.49 x rate), `res` resonance 0 ... 2
// (feedback k = 2.05 res: a peak near the cutoff that grows with `res`, self-oscillation
// just above 1.95). Each stage has g = tan(pi freq / rate), G = g / (1 + g); the loop is
// solved for the ladder input u = (x - k S) / (1 + k G^4), S the stages' stored part, and u
// passes a soft saturator, which bounds the self-oscillation and every state to about ±1.
// About 24 dB per octave above the cutoff; the pass-band gain is 1 / (1 + k).
// Reference: V. Zavalishin, "The Art of VA Filter Design" (2012), ch. 3 and 5 (TPT one-pole,
// zero-delay feedback ladder).
struct sp_moogladder {
    float freq = 1000.0f; // cutoff, Hz
    float res = 0.5f;     // resonance, 0 ... 2
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    float lastRes = -1.0f;
    float G = 0.0f;
    float k = 0.0f;
    float uScale = 1.0f; // 1 / (1 + k G^4)
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double rate = 44100.0;
};

namespace platform::soundpipe {

// Recomputes the coefficients of the module's fields. Render thread.
inline void moogladderTune(sp_moogladder& m) noexcept {
    const double hz = limitFrequency(m.freq, m.rate);
    const double g = std::tan(std::numbers::pi * hz / m.rate);
    const float G = static_cast<float>(g / (1.0 + g));
    const float res = m.res < 0.0f ? 0.0f : (m.res > 2.0f ? 2.0f : m.res);
    m.G = G;
    m.k = 2.05f * res;
    m.uScale = 1.0f / (1.0f + m.k * G * G * G * G);
    m.lastFreq = m.freq;
    m.lastRes = m.res;
}

// One sample of the ladder. Render thread.
inline float moogladderStep(sp_moogladder& m, float x) noexcept {
    if (m.freq != m.lastFreq || m.res != m.lastRes) moogladderTune(m);
    const float G = m.G;
    const float stored = ((m.s[0] * G + m.s[1]) * G + m.s[2]) * G + m.s[3];
    // Each stage's output is G x + s / (1 + g), and 1 / (1 + g) = 1 - G.
    const float oneMinusG = 1.0f - G;
    const float u = softClip((x - m.k * stored * oneMinusG) * m.uScale);
    float in = u;
    for (float& state : m.s) {
        const float v = (in - state) * G;
        const float y = v + state;
        state = flush(y + v);
        in = y;
    }
    return in;
}

// Two ladders (a stereo pair at the same fields) over `frames` frames, `inA`/`outA` through
// `a` and `inB`/`outB` through `b`: the same samples as `moogladderStep` frame by frame, the
// two ladders side by side in one vector (each lane computes the scalar operations in the
// same order). At resonance 0 the feedback term is exactly 0 and is left out, so the four
// stages no longer wait on the loop. The stages' states are not flushed in software: the
// run holds the processor's flush of denormals to zero, which leaves every state of 2.6e-23
// or more in magnitude exactly as the software flush leaves it (smaller ones differ from it
// by less than 1e-29), and takes two additions off each stage's recursion. Render thread.
void moogladderPair(sp_moogladder& a, sp_moogladder& b, const float* inA, const float* inB, float* outA,
                    float* outB, std::uint32_t frames) noexcept;

} // namespace platform::soundpipe

// Creates a ladder into *p; SP_OK on success. Control thread.
int sp_moogladder_create(sp_moogladder** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_moogladder_destroy(sp_moogladder** p);
// Cutoff 1000 Hz, resonance 0.5 at the record's rate, states cleared. Control thread.
int sp_moogladder_init(sp_data* sp, sp_moogladder* p);
// One sample: *out = the ladder's output for *in. Render thread.
inline int sp_moogladder_compute(sp_data*, sp_moogladder* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = platform::soundpipe::moogladderStep(*p, *in);
    return SP_OK;
}
