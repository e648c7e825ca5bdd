#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// Modal resonance module: one resonant mode of a struck body, the bilinear transform of the
// band-pass (W / Q) s / (s^2 + (W / Q) s + W^2) with constant skirt gain, so the gain at `freq`
// is Q and an impulse rings there with a -60 dB decay of about 2.2 Q / freq seconds.
// Fields: `freq` in Hz (limited to 1 Hz ... 0.49 x rate), `q` quality factor (limited below at
// 0.01, where the mode is nearly silent).
// Reference: R. Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter coefficients"
// (band-pass, constant skirt gain, peak gain = Q).
struct sp_mode {
    float freq = 500.0f; // Hz
    float q = 50.0f;     // quality factor
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    float lastQ = -1.0f;
    platform::soundpipe::Biquad section;
    double rate = 44100.0;
};

// Recomputes the section for the module's fields. Render thread.
void sp_mode_tune(sp_mode* p) noexcept;

// Creates a module into *p; SP_OK on success. Control thread.
int sp_mode_create(sp_mode** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_mode_destroy(sp_mode** p);
// Frequency 500 Hz, Q 50 at the record's rate, state cleared. Control thread.
int sp_mode_init(sp_data* sp, sp_mode* p);
// One sample. Render thread.
inline int sp_mode_compute(sp_data*, sp_mode* p, const SPFLOAT* in, SPFLOAT* out) {
    if (p->freq != p->lastFreq || p->q != p->lastQ) sp_mode_tune(p);
    *out = platform::soundpipe::toSample(p->section.tick(*in));
    return SP_OK;
}
