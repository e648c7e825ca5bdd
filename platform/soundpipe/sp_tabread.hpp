#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

// Table reader module: the table's value at `index`, interpolated linearly between samples
// and wrapped around the table's end.
//
// Fields: `index`. In mode 1 the index is normalised (0 to 1 spans the table); in mode 0 it
// counts samples. Any finite index reads within the table; without a table the output is 0.
struct sp_tabread {
    float index = 0.0f;

    const sp_ftbl* ft = nullptr;
    int mode = 1;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float tabreadStep(const sp_tabread& p) noexcept {
    if (p.ft == nullptr) return 0.0f;
    const double fraction = p.mode == 1 ? static_cast<double>(p.index)
                                        : static_cast<double>(p.index) / static_cast<double>(p.ft->size);
    return readTable(*p.ft, phaseOfFraction(fraction));
}

} // namespace platform::soundpipe

// Creates a table reader into *p; SP_OK on success. Control thread.
int sp_tabread_create(sp_tabread** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_tabread_destroy(sp_tabread** p);

// Reads `ft` (kept, not owned; null or empty: silence) with index mode `mode` (1 normalised,
// anything else samples), from index 0. Control thread.
int sp_tabread_init(sp_data* sp, sp_tabread* p, const sp_ftbl* ft, int mode);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_tabread_compute(sp_data* sp, sp_tabread* p, const SPFLOAT* in, SPFLOAT* out);
