#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The kinds of wave table, with their stored raw values.
enum class VLTableType : std::int64_t {
    sine = 0,
    triangle = 1,
    square = 2,
    sawtooth = 3,
    reverseSawtooth = 4,
    positiveSine = 5,
    positiveTriangle = 6,
    positiveSquare = 7,
    positiveSawtooth = 8,
    positiveReverseSawtooth = 9,
    zero = 10,
    custom = 11,
    noise = 12,
};

// Every case, in raw-value order.
inline constexpr std::array<VLTableType, 13> VLTableTypeAllCases = {
    VLTableType::sine,
    VLTableType::triangle,
    VLTableType::square,
    VLTableType::sawtooth,
    VLTableType::reverseSawtooth,
    VLTableType::positiveSine,
    VLTableType::positiveTriangle,
    VLTableType::positiveSquare,
    VLTableType::positiveSawtooth,
    VLTableType::positiveReverseSawtooth,
    VLTableType::zero,
    VLTableType::custom,
    VLTableType::noise,
};

// The case with a raw value, absent outside 0...12. Any thread.
constexpr std::optional<VLTableType> VLTableTypeFromRawValue(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue >= static_cast<std::int64_t>(VLTableTypeAllCases.size())) {
        return std::nullopt;
    }
    return static_cast<VLTableType>(rawValue);
}

// The raw value of a case. Any thread.
constexpr std::int64_t VLTableTypeRawValue(VLTableType type) {
    return static_cast<std::int64_t>(type);
}
