#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

#include <cstdint>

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

// Where a reader that does not wrap reads: the frame at the index's integer part (kept
// inside the table), the next frame (the last one at the end) and the fraction between.
struct UnwrappedPoint {
    std::int64_t i;
    std::int64_t j;
    float fraction;
    float read(const SPFLOAT* table) const noexcept { return table[i] + (table[j] - table[i]) * fraction; }
};

// The read point of `p`, which has a table and does not wrap. Render thread.
inline UnwrappedPoint unwrappedPoint(const sp_tabread& p) noexcept {
    // Signed conversions: a table never holds 2^63 samples, and they are single instructions.
    const auto last = static_cast<std::int64_t>(p.ft->size) - 1;
    double index = p.mode == 1 ? static_cast<double>(p.index) * static_cast<double>(last + 1)
                               : static_cast<double>(p.index);
    if (!(index > 0.0)) index = 0.0; // NaN and negative indices read the first sample
    if (index > static_cast<double>(last)) index = static_cast<double>(last);
    const auto i = static_cast<std::int64_t>(index);
    return {i, i < last ? i + 1 : i, static_cast<float>(index - static_cast<double>(i))};
}

// One sample of each of two readers; when they read alike (same index, mode and table size,
// neither wrapping) the read point is worked out once. Render thread.
inline void tabreadPair(const sp_tabread& first, const sp_tabread& second, float& a, float& b) noexcept;

// One sample of `p`. Render thread.
inline float tabreadStep(const sp_tabread& p) noexcept {
    if (p.ft == nullptr) return 0.0f;
    if (p.wrap == 0) {
        const UnwrappedPoint at = unwrappedPoint(p);
        return at.read(p.ft->tbl);
    }
    const double fraction = p.mode == 1 ? static_cast<double>(p.index)
                                        : static_cast<double>(p.index) / static_cast<double>(p.ft->size);
    return readTable(*p.ft, phaseOfFraction(fraction));
}

inline void tabreadPair(const sp_tabread& first, const sp_tabread& second, float& a, float& b) noexcept {
    if (first.ft && second.ft && first.wrap == 0 && second.wrap == 0 && first.mode == second.mode &&
        first.index == second.index && first.ft->size == second.ft->size) {
        const UnwrappedPoint at = unwrappedPoint(first);
        a = at.read(first.ft->tbl);
        b = at.read(second.ft->tbl);
        return;
    }
    a = tabreadStep(first);
    b = tabreadStep(second);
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
