#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

#include <cstdint>

// Table-lookup oscillator module: reads one cycle stored in a function table at `freq` Hz,
// interpolating linearly between samples, scaled by `amp`.
//
// Fields: `freq` in Hz (any finite value; negative runs backwards, above the rate folds),
// `amp` (output gain). The phase is a 32-bit fraction of a cycle. Without a table, or with
// an empty one, the output is 0.
// Reference: the interpolating table oscillator of the Music N family ("oscili").
struct sp_osc {
    float freq = 440.0f;
    float amp = 0.2f;

    const sp_ftbl* ft = nullptr;
    std::uint32_t phase = 0;
    std::uint32_t increment = 0;
    float lastFreq = 0.0f;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One sample of `p` (its frequency change taken up first). Render thread.
inline float oscStep(sp_osc& p) noexcept {
    if (p.ft == nullptr) return 0.0f;
    if (p.freq != p.lastFreq) {
        p.increment = phaseIncrement(p.freq, p.inverseRate);
        p.lastFreq = p.freq;
    }
    const float x = p.amp * readTable(*p.ft, p.phase);
    p.phase += p.increment;
    return x;
}

// Moves `p` on by `steps` samples without reading its table: the phase and increment it
// holds afterwards are those of `steps` calls of `oscStep` at its current frequency (the
// phase is an integer fraction of a cycle, so one product equals the sum of the steps).
// Render thread.
inline void oscSkip(sp_osc& p, std::uint32_t steps) noexcept {
    if (p.ft == nullptr || steps == 0) return;
    if (p.freq != p.lastFreq) {
        p.increment = phaseIncrement(p.freq, p.inverseRate);
        p.lastFreq = p.freq;
    }
    p.phase += p.increment * steps;
}

} // namespace platform::soundpipe

// Creates an oscillator into *p; SP_OK on success. Control thread.
int sp_osc_create(sp_osc** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_osc_destroy(sp_osc** p);

// Reads `ft` (kept, not owned) from phase `iphs` (a fraction of a cycle), 440 Hz, amplitude
// 0.2, at the record's rate. Control thread.
int sp_osc_init(sp_data* sp, sp_osc* p, const sp_ftbl* ft, SPFLOAT iphs);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_osc_compute(sp_data* sp, sp_osc* p, const SPFLOAT* in, SPFLOAT* out);
