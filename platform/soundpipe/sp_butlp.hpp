#pragma once

#include "platform/soundpipe/sp_butterworth.hpp"

// Second-order Butterworth low-pass module: the bilinear transform of W^2 / (s^2 + sqrt2 W s + W^2),
// W = tan(pi freq / rate), so |H(f)|^2 = 1 / (1 + (tan(pi f / rate) / W)^4): -3 dB exactly at `freq`,
// 12 dB per octave above it. Field: `freq`.
// The fields and the section are those of platform::soundpipe::ButterworthSection.
struct sp_butlp : platform::soundpipe::ButterworthSection {};

// Creates a module into *p; SP_OK on success. Control thread.
int sp_butlp_create(sp_butlp** p);
// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_butlp_destroy(sp_butlp** p);
// Frequency 1000 Hz, bandwidth 100 Hz at the record's rate, state cleared. Control thread.
int sp_butlp_init(sp_data* sp, sp_butlp* p);
// One sample. Render thread.
inline int sp_butlp_compute(sp_data*, sp_butlp* p, const SPFLOAT* in, SPFLOAT* out) {
    return platform::soundpipe::computeButterworth<platform::soundpipe::butterworthLowPass>(p, in, out);
}
