#pragma once

#include "platform/soundpipe/sp_butterworth.hpp"

// Second-order Butterworth high-pass module: the bilinear transform of s^2 / (s^2 + sqrt2 W s + W^2),
// W = tan(pi freq / rate), so |H(f)|^2 = 1 / (1 + (W / tan(pi f / rate))^4): -3 dB exactly at `freq`,
// 12 dB per octave below it. Field: `freq`.
// The fields and the section are those of platform::soundpipe::ButterworthSection.
struct sp_buthp : platform::soundpipe::ButterworthSection {};

// Creates a module into *p; SP_OK on success. Control thread.
int sp_buthp_create(sp_buthp** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_buthp_destroy(sp_buthp** p);
// Frequency 1000 Hz, bandwidth 100 Hz at the record's rate, state cleared. Control thread.
int sp_buthp_init(sp_data* sp, sp_buthp* p);
// One sample. Render thread.
inline int sp_buthp_compute(sp_data*, sp_buthp* p, const SPFLOAT* in, SPFLOAT* out) {
    return platform::soundpipe::computeButterworth<platform::soundpipe::butterworthHighPass>(p, in, out);
}
