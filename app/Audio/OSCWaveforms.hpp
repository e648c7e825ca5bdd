#pragma once

#include <array>
#include <optional>

// A layer's oscillator waveform; `pwm` selects the pulse-width bank, the others the morphing
// bank's table index.
enum class OSCWaveforms : int { sine = 0, triangle = 1, square = 2, saw = 3, pwm = 4 };

inline constexpr std::array<OSCWaveforms, 5> kAllOSCWaveforms{OSCWaveforms::sine, OSCWaveforms::triangle,
                                                              OSCWaveforms::square, OSCWaveforms::saw,
                                                              OSCWaveforms::pwm};

// The waveform of a raw value, none for any other value.
constexpr std::optional<OSCWaveforms> oscWaveformFromRawValue(int rawValue) noexcept {
    if (rawValue < 0 || rawValue > 4) return std::nullopt;
    return static_cast<OSCWaveforms>(rawValue);
}

// The three velocity-response choices the MIDI settings offer.
enum class VelocityTaper { soft, normal, hard };

inline constexpr std::array<VelocityTaper, 3> kAllVelocityTapers{VelocityTaper::soft, VelocityTaper::normal,
                                                                 VelocityTaper::hard};
