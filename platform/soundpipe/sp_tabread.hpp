#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

// Table reader module: the table's value at `index`, interpolated linearly between samples
// and wrapped around the table's end.
//
// Fields: `index`, `mode`, `wrap`. In mode 1 the index is normalised (0 to 1 spans the
// table); in mode 0 it counts samples. With `wrap` 1 (the default) the index wraps around
// the table and the last sample interpolates towards the first; with `wrap` 0 the table
// does not wrap: the index's integer part is kept inside the table and the last sample
// interpolates towards itself. Any finite index reads within the table; without a table
// the output is 0.
struct sp_tabread {
    float index = 0.0f;
    int mode = 1;
    int wrap = 1;

    const sp_ftbl* ft = nullptr;
};

namespace platform::soundpipe {

// One sample of `p`. Render thread.
inline float tabreadStep(const sp_tabread& p) noexcept {
    if (p.ft == nullptr) return 0.0f;
    if (p.wrap == 0) {
        const double size = static_cast<double>(p.ft->size);
        double index = p.mode == 1 ? static_cast<double>(p.index) * size : static_cast<double>(p.index);
        if (!(index > 0.0)) index = 0.0; // NaN and negative indices read the first sample
        if (index > size - 1.0) index = size - 1.0;
        const auto i = static_cast<std::size_t>(index);
        const std::size_t j = i + 1 < p.ft->size ? i + 1 : i;
        const float fraction = static_cast<float>(index - static_cast<double>(i));
        return p.ft->tbl[i] + (p.ft->tbl[j] - p.ft->tbl[i]) * fraction;
    }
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
// anything else samples), from index 0, wrapping. Control thread; it allocates nothing, so a
// render thread that owns the reader may call it too.
int sp_tabread_init(sp_data* sp, sp_tabread* p, const sp_ftbl* ft, int mode);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_tabread_compute(sp_data* sp, sp_tabread* p, const SPFLOAT* in, SPFLOAT* out);
