/*
 * Computes one point of a glide: the ramp type and the direction pick a curve, the curve turns the
 * elapsed share of the duration into a share of the distance, and the value is interpolated
 * between start and target.
 */
#include "framework/core/VLParameterRamp.hpp"

#include <cmath>
#include <numbers>

namespace {

enum class Curve { linear, quarterSine, raisedCosine, power };

Curve curveFor(std::int32_t type, bool rising) noexcept {
    switch (type) {
    case 1: return rising ? Curve::power : Curve::quarterSine;
    case 2: return rising ? Curve::quarterSine : Curve::power;
    case 3: return Curve::raisedCosine;
    default: return Curve::linear;
    }
}

} // namespace

void VLParameterRamp::computeValueAt(std::int64_t t) noexcept {
    const Curve curve = curveFor(rampType.load(std::memory_order_relaxed), target > startValue);
    const auto elapsed = static_cast<std::uint64_t>(t - startSample);
    const auto duration = static_cast<std::uint64_t>(
        static_cast<float>(durationSamples.load(std::memory_order_relaxed)));
    const double x = static_cast<double>(elapsed) / static_cast<double>(duration);
    double c = x;
    switch (curve) {
    case Curve::linear: break;
    case Curve::quarterSine: c = std::sin(x * std::numbers::pi / 2.0); break;
    case Curve::raisedCosine: c = (1.0 - std::cos(x * std::numbers::pi)) * 0.5; break;
    // The first step, at x = 0, already covers a hundredth of the distance.
    case Curve::power: c = std::pow(0.1, 2.0 * (1.0 - x)); break;
    }
    value = static_cast<float>(static_cast<double>(startValue) +
                               (static_cast<double>(target) - static_cast<double>(startValue)) * c);
}
