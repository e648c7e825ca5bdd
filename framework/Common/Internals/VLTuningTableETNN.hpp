#pragma once

#include <cstdint>

// The nearest twelve-tone equal-tempered note of a tuning-table note, with the
// 14-bit pitch-bend value (0 to 16383) that moves that note to the table's frequency.
// A plain value record; any thread.
struct VLTuningTableETNN {
    std::uint8_t nn = 60;
    int pitchBend = 8192;

    VLTuningTableETNN(std::uint8_t nn, int pitchBend) : nn(nn), pitchBend(pitchBend) {}

    bool operator==(const VLTuningTableETNN&) const = default;
};
