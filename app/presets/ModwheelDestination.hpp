#pragma once

#include <cstdint>
#include <optional>

// What the modulation wheel moves: the filter cutoff, the layer mix, the rate of LFO 2 or the
// tremolo.
enum class ModwheelDestination : std::int64_t { cutoff = 0, layerMix = 1, lfo2Rate = 2, tremolo = 3 };

// The destination with this raw value; none for any other. Pure, render-thread safe.
constexpr std::optional<ModwheelDestination> modwheelDestinationFromRawValue(std::int64_t rawValue) noexcept {
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<ModwheelDestination>(rawValue);
}
