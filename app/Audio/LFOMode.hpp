#pragma once

#include <array>
#include <cstdint>
#include <optional>

// How the LFOs run: free (`Loop`), restarted by every note (`Retrigger`), or once per note
// (`Oneshot`). The instrument keeps one mode for both LFOs.
enum class LFOMode : std::int64_t { Loop = 0, Retrigger = 1, Oneshot = 2 };

// Every mode in raw-value order.
inline constexpr std::array<LFOMode, 3> kLFOModeAllCases{LFOMode::Loop, LFOMode::Retrigger, LFOMode::Oneshot};

// The mode with this raw value; none outside 0...2. Pure, render-thread safe.
constexpr std::optional<LFOMode> lfoModeFromRawValue(std::int64_t rawValue) noexcept {
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<LFOMode>(rawValue);
}
