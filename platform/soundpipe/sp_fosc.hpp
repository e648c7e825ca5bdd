#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

#include <cstdint>

// FM oscillator module: a carrier and a modulator that both read one table, the modulator
// shifting the carrier's frequency.
//
// Fields: `freq` (base frequency in Hz), `amp` (output gain), `car` and `mod` (carrier and
// modulator frequency as multiples of the base), `indx` (modulation index: the peak frequency
// deviation in multiples of the modulator's frequency). Per sample the carrier runs at
// freq x car + table(modulator phase) x indx x freq x mod; index 0 gives the plain carrier.
// Both phases are 32-bit fractions of a cycle; without a table the output is 0.
// Reference: Chowning, "The synthesis of complex audio spectra by means of frequency
// modulation" (JAES 1973); the interpolating form of the Music N "foscili".
struct sp_fosc {
    float freq = 440.0f;
    float amp = 0.4f;
    float car = 1.0f;
    float mod = 1.0f;
    float indx = 1.0f;

    const sp_ftbl* ft = nullptr;
    std::uint32_t carrierPhase = 0;
    std::uint32_t modulatorPhase = 0;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float foscStep(sp_fosc& p) noexcept {
    if (p.ft == nullptr) return 0.0f;
    const float modulatorFrequency = p.freq * p.mod;
    const float deviation = readTable(*p.ft, p.modulatorPhase) * p.indx * modulatorFrequency;
    const float x = p.amp * readTable(*p.ft, p.carrierPhase);
    p.modulatorPhase += phaseIncrement(modulatorFrequency, p.inverseRate);
    p.carrierPhase += phaseIncrement(p.freq * p.car + deviation, p.inverseRate);
    return x;
}

} // namespace platform::soundpipe

// Creates an FM oscillator into *p; SP_OK on success. Control thread.
int sp_fosc_create(sp_fosc** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_fosc_destroy(sp_fosc** p);

// Reads `ft` (kept, not owned; null or empty: silence) with both phases at 0; 440 Hz,
// amplitude 0.4, multipliers and index 1. Control thread.
int sp_fosc_init(sp_data* sp, sp_fosc* p, const sp_ftbl* ft);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_fosc_compute(sp_data* sp, sp_fosc* p, const SPFLOAT* in, SPFLOAT* out);
