#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The older list of 15 tempo divisions, longest first; it only offers display texts. Every
// function is pure and render-thread safe.
enum class Rate : std::int64_t {
    eightBars = 0,
    fourBars = 1,
    threeBars = 2,
    twoBars = 3,
    bar = 4,
    half = 5,
    halfTriplet = 6,
    quarter = 7,
    quarterTriplet = 8,
    eighth = 9,
    eighthTriplet = 10,
    sixteenth = 11,
    sixteenthTriplet = 12,
    thirtySecondth = 13,
    sixtyFourth = 14,
};

namespace rate_detail {

inline constexpr std::array<std::string_view, 15> kDescriptions{
    "8 bars",   "4 bars",      "3 bars",   "2 bars",      "1 bar",     "1/2 note",     "1/2 triplet", "1/4 note",
    "1/4 triplet", "1/8 note", "1/8 triplet", "1/16 note", "1/16 triplet", "1/32 note", "1/64 note",
};

} // namespace rate_detail

// The rate with this raw value; none outside 0...14.
constexpr std::optional<Rate> rateFromRawValue(std::int64_t rawValue) noexcept {
    if (rawValue < 0 || rawValue > 14) return std::nullopt;
    return static_cast<Rate>(rawValue);
}

// The display text, "8 bars" to "1/64 note".
constexpr std::string_view description(Rate rate) noexcept {
    return rate_detail::kDescriptions[static_cast<std::size_t>(rate)];
}
