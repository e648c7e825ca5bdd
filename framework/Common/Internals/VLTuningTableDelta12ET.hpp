#pragma once

#include <cstdint>

// The nearest twelve-tone equal-tempered note of a tuning-table note, with the
// table's deviation from it in cents. A plain value record; any thread.
struct VLTuningTableDelta12ET {
    std::uint8_t nn = 60;
    double cents = 0;

    VLTuningTableDelta12ET(std::uint8_t nn, double cents) : nn(nn), cents(cents) {}

    bool operator==(const VLTuningTableDelta12ET&) const = default;
};
