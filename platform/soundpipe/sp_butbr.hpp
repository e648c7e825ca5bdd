#pragma once

#include "platform/soundpipe/sp_butterworth.hpp"

// Second-order band-reject module: the bilinear transform of (s^2 + W^2) / (s^2 + B s + W^2), W =
// tan(pi freq / rate), B = (1 + W^2) tan(pi bw / rate): a zero at `freq`, gain 1 far from it,
// -3 dB at the band-pass module's edges (see sp_butbp). A bandwidth below 1 Hz acts as 1 Hz.
// Fields: `freq`, `bw`.
// The fields and the section are those of platform::soundpipe::ButterworthSection.
struct sp_butbr : platform::soundpipe::ButterworthSection {};

// Creates a module into *p; SP_OK on success. Control thread.
int sp_butbr_create(sp_butbr** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_butbr_destroy(sp_butbr** p);
// Frequency 1000 Hz, bandwidth 100 Hz at the record's rate, state cleared. Control thread.
int sp_butbr_init(sp_data* sp, sp_butbr* p);
// One sample. Render thread.
inline int sp_butbr_compute(sp_data*, sp_butbr* p, const SPFLOAT* in, SPFLOAT* out) {
    return platform::soundpipe::computeButterworth<platform::soundpipe::designBandReject>(p, in, out);
}
