#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// TB-303 style resonant low-pass module: four trapezoidal one-pole low-passes with the
// resonance fed back from the last stage over one sample, the feedback passing a one-pole
// high-pass (which keeps the bass from thinning as the resonance rises) and an asymmetric
// gain, and the loop's input a soft saturator driven by the distortion.
// Fields: `fco` cutoff in Hz (limited to 1 Hz ... 0.49 x rate), `res` 0 ... 2 (limited there;
// feedback k = 2.3 res, self-oscillation near 2), `dist` 0 ... any (the drive 1 + dist of the
// saturator; limited below at 0), `asym` 0 ... 1 (limited there; negative feedback swings are
// scaled by 1 - asym, so the resonance is asymmetric).
// The saturator bounds the loop's input to ±1, so every state stays bounded for any field.
// Reference: T. Stilson and J. O. Smith, "Analyzing the Moog VCF with Considerations for
// Digital Implementation", ICMC 1996 (one-sample-delay feedback around four one-poles);
// T. E. Stinchcombe, "Analysis of the Moog Transistor Ladder and Derivative Filters" (2008),
// the TB-303 diode ladder and its feedback high-pass.
struct sp_tbvcf {
    float fco = 500.0f; // cutoff, Hz
    float res = 0.8f;   // 0 ... 2
    float dist = 2.0f;  // drive
    float asym = 0.5f;  // 0 ... 1
    // Coefficients for the fields last seen.
    float lastFco = -1.0f;
    float lastRes = -1.0f;
    float G = 0.0f;
    float highG = 0.0f; // the feedback high-pass, a fifth of the cutoff
    float k = 0.0f;
    platform::soundpipe::OnePole stages[4];
    platform::soundpipe::OnePole feedbackLow;
    float last = 0.0f; // the last stage's previous output
    double rate = 44100.0;
};

// Recomputes the coefficients for the module's fields. Render thread.
void sp_tbvcf_tune(sp_tbvcf* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_tbvcf_create(sp_tbvcf** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_tbvcf_destroy(sp_tbvcf** p);
// Cutoff 500 Hz, resonance 0.8, distortion 2, asymmetry 0.5 at the record's rate, states cleared.
// Control thread.
int sp_tbvcf_init(sp_data* sp, sp_tbvcf* p);
// One sample. Render thread.
inline int sp_tbvcf_compute(sp_data*, sp_tbvcf* p, const SPFLOAT* in, SPFLOAT* out) {
    using namespace platform::soundpipe;
    if (p->fco != p->lastFco || p->res != p->lastRes) sp_tbvcf_tune(p);
    // The feedback: the last output less its low band, scaled, its negative swings reduced.
    const float high = p->last - p->feedbackLow.tick(p->last, p->highG);
    const float asym = p->asym > 0.0f ? (p->asym < 1.0f ? p->asym : 1.0f) : 0.0f;
    const float feedback = p->k * (high < 0.0f ? high * (1.0f - asym) : high);
    const float drive = p->dist > 0.0f ? 1.0f + p->dist : 1.0f;
    float y = softClip(drive * *in - feedback);
    for (OnePole& stage : p->stages) y = stage.tick(y, p->G);
    p->last = y;
    *out = y;
    return SP_OK;
}
