#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Formant filter module: the difference of two two-pole resonators at `freq`, one decaying by
// 60 dB over the decay time and one over the attack time, so that an impulse gives a sine at
// `freq` under the envelope r_dec^n - r_atk^n, rising over about the attack time and falling
// over the decay time (r = 10^(-3 / (time x rate)), 0 for a time of 0). The output is scaled
// to unit gain at `freq`; equal times give silence.
// Fields: `freq` in Hz (limited to 1 Hz ... 0.49 x rate), `atk` and `dec` in seconds (limited
// to 0 ... 10).
// Reference: X. Rodet, "Time-Domain Formant-Wave-Function Synthesis", Computer Music Journal
// 8(3), 1984; V. Lazzarini, Csound's fofilter (two resonators sharing a centre frequency).
struct sp_fofilt {
    float freq = 1000.0f; // Hz
    float atk = 0.007f;   // s
    float dec = 0.04f;    // s
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    float lastAtk = -1.0f;
    float lastDec = -1.0f;
    double twoCos = 0.0; // 2 cos(2 pi freq / rate)
    double rAtk = 0.0;
    double rDec = 0.0;
    double scale = 0.0;
    double a1 = 0.0, a2 = 0.0; // the attack resonator's last outputs
    double d1 = 0.0, d2 = 0.0; // the decay resonator's last outputs
    double rate = 44100.0;
};

// Recomputes the coefficients for the module's fields. Render thread.
void sp_fofilt_tune(sp_fofilt* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_fofilt_create(sp_fofilt** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_fofilt_destroy(sp_fofilt** p);
// Centre 1000 Hz, attack 0.007 s, decay 0.04 s at the record's rate, states cleared. Control thread.
int sp_fofilt_init(sp_data* sp, sp_fofilt* p);
// One sample. Render thread.
inline int sp_fofilt_compute(sp_data*, sp_fofilt* p, const SPFLOAT* in, SPFLOAT* out) {
    using platform::soundpipe::flush;
    if (p->freq != p->lastFreq || p->atk != p->lastAtk || p->dec != p->lastDec) sp_fofilt_tune(p);
    const double x = *in;
    const double d = flush(x + p->twoCos * p->rDec * p->d1 - p->rDec * p->rDec * p->d2);
    const double a = flush(x + p->twoCos * p->rAtk * p->a1 - p->rAtk * p->rAtk * p->a2);
    p->d2 = p->d1;
    p->d1 = d;
    p->a2 = p->a1;
    p->a1 = a;
    *out = platform::soundpipe::toSample(p->scale * (d - a));
    return SP_OK;
}
