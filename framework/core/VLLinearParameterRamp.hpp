/*
 * Finds the glide's value from the absolute sample time rather than by adding increments, so no
 * rounding error builds up between calls.
 */
#pragma once

#include "framework/core/VLParameterRampBase.hpp"

#include <cstdint>

// A parameter glide along a straight line, in 32-bit arithmetic.
class VLLinearParameterRamp final : public VLParameterRampBase {
public:
    VLLinearParameterRamp() = default;
    VLLinearParameterRamp(float initialValue, std::int64_t durationFrames) noexcept
        : VLParameterRampBase(initialValue, durationFrames) {}

    // Render thread.
    void computeValueAt(std::int64_t t) noexcept override {
        // The subtraction is done in 64-bit integers before the cast, which keeps large sample
        // times exact; the length must be non-zero here.
        const float fraction = static_cast<float>(t - startSample) /
                               static_cast<float>(durationSamples.load(std::memory_order_relaxed));
        value = startValue + (target - startValue) * fraction;
    }
};
