#pragma once

#include <cstdint>

// A held note: its number and the velocity it was struck with.
struct NotePair {
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    bool operator==(const NotePair&) const = default;
};

// A closed range of note numbers.
struct NoteRange {
    std::uint8_t lower = 0;
    std::uint8_t upper = 127;
    constexpr bool contains(std::uint8_t note) const noexcept { return note >= lower && note <= upper; }
    bool operator==(const NoteRange&) const = default;
};
