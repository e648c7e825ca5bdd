#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Three-pole resonant low-pass module with distortion: three trapezoidal one-pole low-passes
// in a loop with global negative feedback k = 4 res, solved without delay for the first
// stage's input u = (x - k S) / (1 + k G^3) (S the stages' stored part), u passing a soft
// saturator, and the output a soft saturator driven by 1 + dist.
// Fields: `cutoff` in Hz (limited to 1 Hz ... 0.49 x rate), `res` 0 ... 2 (limited there; the
// loop self-oscillates as res reaches 2, where three stages of -60 degrees each meet the
// loop gain 8), `dist` 0 ... any (limited below at 0). About 18 dB per octave above the cutoff;
// small signals pass with gain 1 / (1 + k) at 0 Hz when `dist` is 0.
// Reference: V. Zavalishin, "The Art of VA Filter Design" (2012), ch. 3 and 5 (zero-delay
// feedback ladders); J. Comajuncosas, the 18 dB per octave distorting low-pass of Csound's
// lpf18.
struct sp_lpf18 {
    float cutoff = 1000.0f; // Hz
    float res = 0.8f;       // 0 ... 2
    float dist = 2.0f;      // output drive
    // Coefficients for the fields last seen.
    float lastCutoff = -1.0f;
    float lastRes = -1.0f;
    float G = 0.0f;
    float k = 0.0f;
    float uScale = 1.0f; // 1 / (1 + k G^3)
    platform::soundpipe::OnePole stages[3];
    double rate = 44100.0;
};

// Recomputes the coefficients for the module's fields. Render thread.
void sp_lpf18_tune(sp_lpf18* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_lpf18_create(sp_lpf18** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_lpf18_destroy(sp_lpf18** p);
// Cutoff 1000 Hz, resonance 0.8, distortion 2 at the record's rate, states cleared. Control thread.
int sp_lpf18_init(sp_data* sp, sp_lpf18* p);
// One sample. Render thread.
inline int sp_lpf18_compute(sp_data*, sp_lpf18* p, const SPFLOAT* in, SPFLOAT* out) {
    using namespace platform::soundpipe;
    if (p->cutoff != p->lastCutoff || p->res != p->lastRes) sp_lpf18_tune(p);
    const float G = p->G;
    // Each stage's output is G x + (1 - G) s.
    const float stored = ((p->stages[0].s * G + p->stages[1].s) * G + p->stages[2].s) * (1.0f - G);
    float y = softClip((*in - p->k * stored) * p->uScale);
    for (OnePole& stage : p->stages) y = stage.tick(y, G);
    const float drive = p->dist > 0.0f ? 1.0f + p->dist : 1.0f;
    *out = softClip(drive * y);
    return SP_OK;
}
