#pragma once

#include <cstdint>
#include <optional>

// How the amplitude tracker takes a buffer's level: the last RMS value of the buffer, the
// largest RMS value of the buffer, or the largest absolute sample of the buffer.
enum class AmplitudeTrackingMode : std::int32_t { rms = 0, maxRMS = 1, peak = 2 };

// The mode with this raw value; none outside 0...2. Pure, render-thread safe.
constexpr std::optional<AmplitudeTrackingMode> amplitudeTrackingModeFromRawValue(std::int32_t rawValue) noexcept {
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<AmplitudeTrackingMode>(rawValue);
}
