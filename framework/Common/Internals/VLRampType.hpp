#pragma once

#include <cmath>
#include <numbers>
#include <optional>

// The curve of a parameter ramp, known to the rest of the framework as
// `VLSettings::RampType`. It lives in this light header so that kernels can use
// it without the settings and session headers.
//
// A ramp moves from a start to an end value over a duration; with x the elapsed
// fraction (0...1) the value is start + (end - start) * vlRampCurve(type, x, rising),
// where a ramp is rising when its end is above its start:
//   linear       x
//   exponential  rising 0.1^(2(1 - x)), falling sin(x * pi / 2)
//   logarithmic  rising sin(x * pi / 2), falling 0.1^(2(1 - x))
//   sCurve       (1 - cos(pi * x)) / 2
// Pure; any thread, render thread included.
enum class VLRampType : int { linear = 0, exponential = 1, logarithmic = 2, sCurve = 3 };

// The ramp type with this raw value; none outside 0...3.
constexpr std::optional<VLRampType> vlRampTypeFromRawValue(int rawValue) noexcept {
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<VLRampType>(rawValue);
}

// The curve's progress at elapsed fraction x.
inline double vlRampCurve(VLRampType type, double x, bool rising) noexcept {
    const auto power = [](double t) { return std::pow(0.1, 2.0 * (1.0 - t)); };
    const auto sine = [](double t) { return std::sin(t * std::numbers::pi / 2.0); };
    switch (type) {
    case VLRampType::linear: return x;
    case VLRampType::exponential: return rising ? power(x) : sine(x);
    case VLRampType::logarithmic: return rising ? sine(x) : power(x);
    case VLRampType::sCurve: return (1.0 - std::cos(std::numbers::pi * x)) / 2.0;
    }
    return x;
}
