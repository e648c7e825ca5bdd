#pragma once

#include "framework/core/VLParameterRampBase.hpp"

#include <atomic>
#include <cstdint>

// A parameter glide along the curve a ramp type selects: 0 linear, 1 exponential
// (power curve rising, quarter sine falling), 2 logarithmic (quarter sine rising,
// power curve falling), 3 S-curve (raised cosine); other types are linear.
// The power curve is 0.1^(2(1 - x)): 0.01 at the start, 1 at the end.
class VLParameterRamp final : public VLParameterRampBase {
public:
    VLParameterRamp() = default;
    VLParameterRamp(float initialValue, std::int64_t durationFrames, std::int32_t type = 0) noexcept
        : VLParameterRampBase(initialValue, durationFrames), rampType(type) {}

    // Render thread.
    void computeValueAt(std::int64_t t) noexcept override;

    // A ramp-type raw value; written by any thread, read at the next step.
    std::atomic<std::int32_t> rampType{0};
};
