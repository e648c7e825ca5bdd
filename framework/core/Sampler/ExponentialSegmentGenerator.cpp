/*
 * Prepares one envelope segment by reducing its levels, curve and length to a multiplier and an
 * offset, which the per-step code then applies without calling `exp` or `log`.
 */
#include "framework/core/Sampler/ExponentialSegmentGenerator.hpp"

#include <cmath>

namespace VeloraCore {

void ExponentialSegmentGenerator::reset(double initialValue, double targetValue, double tco,
                                        int segmentLengthSamples) noexcept {
    output = segmentLengthSamples < 1 ? targetValue : initialValue;
    target = targetValue;
    isHorizontal = targetValue == initialValue;
    isLinear = tco <= 0.0;
    isRising = !isHorizontal && initialValue <= targetValue;
    // The step count also bounds sloped segments, so rounding never stretches them past their length.
    segmentSampleCounter = 0;
    segmentLength = segmentLengthSamples;
    // A hold leaves the old multiplier and offset in place, since stepping a horizontal segment
    // reads neither.
    if (isHorizontal) {
        return;
    }
    if (!isLinear) {
        if (segmentLengthSamples == 0) {
            multiplier = 0.0;
            offset = targetValue;
        } else {
            // From 0 to 1 in 2 steps with a `tco` of 1/3, the multiplier is 4^(−1/2) = 0.5 and the
            // offset 2/3, giving 2/3, then 1.
            multiplier = std::exp(-std::log((std::fabs(targetValue - initialValue) + tco) / tco) /
                                  segmentLengthSamples);
            offset = (targetValue > initialValue ? targetValue + tco : targetValue - tco) * (1.0 - multiplier);
        }
    } else {
        multiplier = segmentLengthSamples < 1 ? 0.0 : (targetValue - initialValue) / segmentLengthSamples;
    }
}

} // namespace VeloraCore
