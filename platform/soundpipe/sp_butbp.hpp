#pragma once

#include "platform/soundpipe/sp_butterworth.hpp"

// Second-order band-pass module: the bilinear transform of B s / (s^2 + B s + W^2), W = tan(pi freq
// / rate), B = (1 + W^2) tan(pi bw / rate): gain 1 at `freq`, -3 dB at the edges f1 and f2 with
// tan(pi f2 / rate) - tan(pi f1 / rate) = B and tan(pi f1 / rate) tan(pi f2 / rate) = W^2, about
// `bw` apart for narrow bands. A bandwidth below 1 Hz acts as 1 Hz. Fields: `freq`, `bw`.
// The fields and the section are those of platform::soundpipe::ButterworthSection.
struct sp_butbp : platform::soundpipe::ButterworthSection {};

// Creates a module into *p; SP_OK on success. Control thread.
int sp_butbp_create(sp_butbp** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_butbp_destroy(sp_butbp** p);
// Frequency 1000 Hz, bandwidth 100 Hz at the record's rate, state cleared. Control thread.
int sp_butbp_init(sp_data* sp, sp_butbp* p);
// One sample. Render thread.
inline int sp_butbp_compute(sp_data*, sp_butbp* p, const SPFLOAT* in, SPFLOAT* out) {
    return platform::soundpipe::computeButterworth<platform::soundpipe::designBandPass>(p, in, out);
}
