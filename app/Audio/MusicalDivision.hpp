#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The tempo divisions from "1/64" to "8 Bars" shared by the step sequencer's step length, the
// tempo-synced effect and LFO rates and the display. Raw values 0 to 16, shortest first.
//
// `multiplier` is a division's length in bars of four beats; `hertz` is the number of cycles
// per bar. A dotted division's `hertz` is three quarters of the plain division's, and
// `threeBar` has 0.3333 cycles per bar. Every function is pure and render-thread safe.
enum class MusicalDivision : std::int64_t {
    sixtyFourth = 0,
    sixtyFourthDotted = 1,
    thirtySecond = 2,
    thirtySecondDotted = 3,
    sixteenth = 4,
    sixteenthDotted = 5,
    eighth = 6,
    eighthDotted = 7,
    quarter = 8,
    quarterDotted = 9,
    half = 10,
    halfDotted = 11,
    oneBar = 12,
    twoBar = 13,
    threeBar = 14,
    fourBar = 15,
    eightBar = 16,
};

namespace musical_division_detail {

struct Entry {
    std::string_view description;
    double multiplier;
    double hertz;
};

inline constexpr std::array<Entry, 17> kEntries{{
    {"1/64", 0.015625, 64.0},
    {"1/64 D", 0.0234375, 48.0},
    {"1/32", 0.03125, 32.0},
    {"1/32 D", 0.046875, 24.0},
    {"1/16", 0.0625, 16.0},
    {"1/16 D", 0.09375, 12.0},
    {"1/8", 0.125, 8.0},
    {"1/8 D", 0.1875, 6.0},
    {"1/4", 0.25, 4.0},
    {"1/4 D", 0.375, 3.0},
    {"1/2", 0.5, 2.0},
    {"1/2 D", 0.75, 1.5},
    {"1 Bar", 1.0, 1.0},
    {"2 Bars", 2.0, 0.5},
    {"3 Bars", 3.0, 0.3333},
    {"4 Bars", 4.0, 0.25},
    {"8 Bars", 8.0, 0.125},
}};

constexpr const Entry& entry(MusicalDivision division) noexcept {
    return kEntries[static_cast<std::size_t>(division)];
}

constexpr std::array<MusicalDivision, kEntries.size()> makeAllCases() noexcept {
    std::array<MusicalDivision, kEntries.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<MusicalDivision>(i);
    return cases;
}

} // namespace musical_division_detail

// Every division in raw-value order.
inline constexpr std::array<MusicalDivision, 17> kMusicalDivisionAllCases = musical_division_detail::makeAllCases();

// The division with this raw value; none outside 0...16.
constexpr std::optional<MusicalDivision> musicalDivisionFromRawValue(std::int64_t rawValue) noexcept {
    if (rawValue < 0 || rawValue > 16) return std::nullopt;
    return static_cast<MusicalDivision>(rawValue);
}

constexpr std::int64_t rawValue(MusicalDivision division) noexcept { return static_cast<std::int64_t>(division); }

// The display text, "1/64" to "8 Bars".
constexpr std::string_view description(MusicalDivision division) noexcept {
    return musical_division_detail::entry(division).description;
}

// The length in bars of four beats.
constexpr double multiplier(MusicalDivision division) noexcept {
    return musical_division_detail::entry(division).multiplier;
}

// Cycles per bar.
constexpr double hertz(MusicalDivision division) noexcept { return musical_division_detail::entry(division).hertz; }
