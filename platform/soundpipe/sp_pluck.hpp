#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>
#include <vector>

// Plucked string module: a Karplus-Strong delay loop (Karplus and Strong, "Digital synthesis of
// plucked-string and drum timbres", Computer Music Journal 7(2), 1983) with a two-point averaging
// loop filter, a linearly interpolated fractional delay for exact tuning, and a slight loss so
// that no offset is held (60 dB in 3 seconds).
//
// Init: the lowest frequency (Hz), which sizes the loop. Fields: `freq` (Hz; frequencies below
// the lowest are doubled until they reach it, frequencies of 0 or less play the lowest), `amp`
// (output gain). A non-zero trigger input fills the loop with a fresh burst of zero-mean noise
// from the record's random source at the current frequency. Silent until the first trigger.
struct sp_pluck {
    float freq = 440.0f;
    float amp = 0.5f;
    float lowest = 110.0f;
    std::vector<float> loop;
    std::uint32_t write = 0;
    float previous = 0.0f;
    float loss = 1.0f;
    float lossFor = -1.0f; // the loop delay `loss` was computed for
};

// Creates a plucked-string module into *p; SP_OK on success. Control thread.
int sp_pluck_create(sp_pluck** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_pluck_destroy(sp_pluck** p);

// Sizes the loop for `lowestFrequency` (above 0) at the record's rate and silences it. Control thread.
int sp_pluck_init(sp_data* sp, sp_pluck* p, float lowestFrequency);

// One sample into *out; a non-zero *trigger plucks first (a null trigger is 0). Render thread.
int sp_pluck_compute(sp_data* sp, sp_pluck* p, const SPFLOAT* trigger, SPFLOAT* out);
