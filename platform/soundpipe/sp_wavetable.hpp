#pragma once

#include "platform/soundpipe/sp_ftbl.hpp"

#include <cmath>
#include <cstdint>

// The phase arithmetic the table-reading modules share: a 32-bit phase (one cycle is 2^32),
// so every finite frequency wraps without overflow, and linear interpolation between
// neighbouring table samples (the last sample interpolates towards the first).
namespace platform::soundpipe {

inline constexpr double kPhaseScale = 4294967296.0; // 2^32

// The phase step of `freq` Hz at `inverseRate` seconds per sample: any finite frequency, a
// negative one running backwards, one above the rate folding like a sampled signal. Any thread.
inline std::uint32_t phaseIncrement(float freq, double inverseRate) noexcept {
    double cycles = static_cast<double>(freq) * inverseRate;
    if (cycles < 0.0 && cycles > -1.0) cycles += 1.0;
    else if (!(cycles >= 0.0 && cycles < 1.0)) cycles = std::isfinite(cycles) ? cycles - std::floor(cycles) : 0.0;
    const double scaled = cycles * kPhaseScale;
    return scaled < kPhaseScale ? static_cast<std::uint32_t>(scaled) : 0u;
}

// The 32-bit phase of a starting phase given as a fraction of a cycle (its fractional part).
inline std::uint32_t phaseOfFraction(double fraction) noexcept {
    if (!(fraction >= 0.0 && fraction < 1.0)) fraction = std::isfinite(fraction) ? fraction - std::floor(fraction) : 0.0;
    const double scaled = fraction * kPhaseScale;
    return scaled < kPhaseScale ? static_cast<std::uint32_t>(scaled) : 0u;
}

// Table `t` read at `phase`, interpolated; `t` holds at least one sample. Render thread.
inline float readTable(const sp_ftbl& t, std::uint32_t phase) noexcept {
    const std::uint64_t position = static_cast<std::uint64_t>(phase) * t.size;
    const std::size_t i = static_cast<std::size_t>(position >> 32);
    const float fraction = static_cast<float>(static_cast<std::uint32_t>(position)) * (1.0f / 4294967296.0f);
    const std::size_t j = i + 1 == t.size ? 0 : i + 1;
    return t.tbl[i] + (t.tbl[j] - t.tbl[i]) * fraction;
}

} // namespace platform::soundpipe
