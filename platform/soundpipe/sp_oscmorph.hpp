#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

#include <cmath>

#include <cstdint>

// Morphing table oscillator module: reads up to four single-cycle tables at one phase and
// cross-fades between the two tables around a position among them.
//
// Fields: `freq` in Hz (any finite value), `amp` (output gain), `wtpos` (the position: 0 is
// the first table, 1 the last, a fraction mixes the two neighbouring tables linearly; a
// value above 1 keeps only its fractional part, a negative one reads the first table). Each
// table is read with linear interpolation at the shared 32-bit phase; tables may differ in
// length. Without tables the output is 0.
// Reference: multiple wave-table synthesis with a linear cross-fade between neighbouring
// tables (Horner, Beauchamp and Haken, JAES 1993).
struct sp_oscmorph {
    static constexpr int kMaximumTables = 4;

    float freq = 440.0f;
    float amp = 0.2f;
    float wtpos = 0.0f;

    const sp_ftbl* ft[kMaximumTables] = {};
    int nft = 0;
    std::uint32_t phase = 0;
    std::uint32_t increment = 0;
    float lastFreq = 0.0f;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One sample of `p` (its frequency change taken up first). Render thread.
inline float oscmorphStep(sp_oscmorph& p) noexcept {
    if (p.nft == 0) return 0.0f;
    if (p.freq != p.lastFreq) {
        p.increment = phaseIncrement(p.freq, p.inverseRate);
        p.lastFreq = p.freq;
    }
    float position = p.wtpos;
    if (position > 1.0f) position -= std::floor(position);
    if (!(position >= 0.0f && position <= 1.0f)) position = 0.0f;
    const int last = p.nft - 1;
    const float scaled = position * static_cast<float>(last);
    int i = static_cast<int>(scaled);
    float mix = scaled - static_cast<float>(i);
    if (i >= last) {
        i = last > 0 ? last - 1 : 0;
        mix = last > 0 ? 1.0f : 0.0f;
    }
    const float a = readTable(*p.ft[i], p.phase);
    const float sample = mix == 0.0f ? a : a + (readTable(*p.ft[i + 1], p.phase) - a) * mix;
    p.phase += p.increment;
    return p.amp * sample;
}

} // namespace platform::soundpipe

// Creates a morphing oscillator into *p; SP_OK on success. Control thread.
int sp_oscmorph_create(sp_oscmorph** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_oscmorph_destroy(sp_oscmorph** p);

// Reads the `nft` tables of `ft` (kept, not owned; 1 to 4, each non-empty) from phase `iphs`
// (a fraction of a cycle), 440 Hz, amplitude 0.2, position 0. SP_NOT_OK, with no tables,
// for a table count outside 1 to 4 or a missing or empty table. Control thread.
int sp_oscmorph_init(sp_data* sp, sp_oscmorph* p, sp_ftbl** ft, int nft, SPFLOAT iphs);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_oscmorph_compute(sp_data* sp, sp_oscmorph* p, const SPFLOAT* in, SPFLOAT* out);
