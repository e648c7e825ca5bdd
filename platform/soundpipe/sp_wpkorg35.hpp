#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Korg 35 resonant low-pass module: a zero-delay-feedback model of the Korg 35 filter, a
// one-pole low-pass into a two-pole Sallen-Key core of a low-pass and a high-pass in a
// feedback loop of gain K.
// Fields: `cutoff` in Hz (limited to 1 Hz ... 0.49 x rate, so a cutoff at or below 0 acts as
// the lowest), `res` K from 0 to 2 (limited there; a peak near the cutoff that grows with K,
// self-oscillation at 2), `saturation` the drive d of a tanh-like saturator on the core's
// input, u -> softClip(d u) / d, which holds u within ±1 / d (drives below 1/8 act as 1/8:
// nearly linear, u held within ±8, which bounds the self-oscillation).
// With G = g / (1 + g), g = tan(pi cutoff / rate), the loop is solved for the core's input
// u = a0 (y1 + S), a0 = 1 / (1 - K G + K G^2), S the stored part of the core's two stages.
// Reference: W. Pirkle, "Virtual Analog (VA) Korg35 Highpass Filter v2.0" and "Designing
// Software Synthesizer Plug-Ins in C++" (2014), ch. 7 (Korg35 low-pass, zero-delay feedback).
struct sp_wpkorg35 {
    float cutoff = 1000.0f;  // Hz
    float res = 1.0f;        // K, 0 ... 2
    float saturation = 0.0f; // drive, 0 = linear
    // Coefficients for the fields last seen.
    float lastCutoff = -1.0f;
    float lastRes = -1.0f;
    float G = 0.0f;
    float K = 0.0f;
    float a0 = 1.0f;
    float lowBeta = 0.0f;  // the core low-pass's share of S
    float highBeta = 0.0f; // the core high-pass's share of S
    platform::soundpipe::OnePole input;
    platform::soundpipe::OnePole low;
    platform::soundpipe::OnePole high;
    double rate = 44100.0;
};

// Recomputes the coefficients for the module's fields. Render thread.
void sp_wpkorg35_tune(sp_wpkorg35* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_wpkorg35_create(sp_wpkorg35** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_wpkorg35_destroy(sp_wpkorg35** p);
// Cutoff 1000 Hz, K 1, saturation 0 at the record's rate, states cleared. Control thread.
int sp_wpkorg35_init(sp_data* sp, sp_wpkorg35* p);
// One sample. Render thread.
inline int sp_wpkorg35_compute(sp_data*, sp_wpkorg35* p, const SPFLOAT* in, SPFLOAT* out) {
    using namespace platform::soundpipe;
    if (p->cutoff != p->lastCutoff || p->res != p->lastRes) sp_wpkorg35_tune(p);
    const float y1 = p->input.tick(*in, p->G);
    float u = p->a0 * (y1 + p->lowBeta * p->low.s + p->highBeta * p->high.s);
    const float drive = p->saturation > 0.125f ? p->saturation : 0.125f;
    u = softClip(drive * u) / drive;
    const float y = p->low.tick(u, p->G);
    p->high.tick(p->K * y, p->G);
    *out = y;
    return SP_OK;
}
