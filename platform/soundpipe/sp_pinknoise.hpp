#pragma once

#include "platform/soundpipe/sp_noise.hpp"

// Pink noise module: white noise from the record's random source shaped to fall by 3 dB per
// octave, by seven first-order sections whose poles are spread a little under two octaves
// apart (within about 0.05 dB of the ideal slope from 10 Hz up at 44.1 kHz).
//
// Fields: `amp` (output gain; the sum of the sections is scaled so that the output stays
// mostly within [-amp, amp] with a level near white noise of peak amp / 3).
// Reference: Paul Kellet's refined pinking filter (music-dsp archive, 1999).
struct sp_pinknoise {
    float amp = 1.0f;
    float b[7] = {};
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float pinknoiseStep(sp_data& sp, sp_pinknoise& p) noexcept {
    const float white = uniformNoise(sp);
    p.b[0] = 0.99886f * p.b[0] + white * 0.0555179f;
    p.b[1] = 0.99332f * p.b[1] + white * 0.0750759f;
    p.b[2] = 0.96900f * p.b[2] + white * 0.1538520f;
    p.b[3] = 0.86650f * p.b[3] + white * 0.3104856f;
    p.b[4] = 0.55000f * p.b[4] + white * 0.5329522f;
    p.b[5] = -0.7616f * p.b[5] - white * 0.0168980f;
    const float pink = p.b[0] + p.b[1] + p.b[2] + p.b[3] + p.b[4] + p.b[5] + p.b[6] + white * 0.5362f;
    p.b[6] = white * 0.115926f;
    return p.amp * pink * 0.11f;
}

} // namespace platform::soundpipe

// Creates a pink-noise module into *p; SP_OK on success. Control thread.
int sp_pinknoise_create(sp_pinknoise** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_pinknoise_destroy(sp_pinknoise** p);

// Clears the sections and sets the amplitude to 1. Control thread.
int sp_pinknoise_init(sp_data* sp, sp_pinknoise* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_pinknoise_compute(sp_data* sp, sp_pinknoise* p, const SPFLOAT* in, SPFLOAT* out);
