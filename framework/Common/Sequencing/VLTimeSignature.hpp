#pragma once

// A time signature: beats per bar over a power-of-two note value.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct VLTimeSignature {
    // The note value of one beat; the raw value is the denominator's power of two, as a
    // MIDI file's time-signature event stores it.
    enum class TimeSignatureBottomValue : std::uint8_t {
        two = 1,
        four = 2,
        eight = 3,
        sixteen = 4,
    };

    // The bottom value with that raw value; none for 0 and for 5 upward. Any thread.
    static std::optional<TimeSignatureBottomValue> bottomValueFromRawValue(std::uint8_t rawValue) {
        if (rawValue < 1 || rawValue > 4) return std::nullopt;
        return static_cast<TimeSignatureBottomValue>(rawValue);
    }

    std::uint8_t topValue = 4;
    TimeSignatureBottomValue bottomValue = TimeSignatureBottomValue::four;

    // (topValue, denominator), for example (6, 8). Any thread.
    std::pair<int, int> readableTimeSignature() const {
        return {topValue, 1 << static_cast<int>(bottomValue)};
    }
    // "3/8". Any thread.
    std::string description() const {
        const auto [top, bottom] = readableTimeSignature();
        return std::to_string(top) + "/" + std::to_string(bottom);
    }
    friend bool operator==(const VLTimeSignature&, const VLTimeSignature&) = default;
};
