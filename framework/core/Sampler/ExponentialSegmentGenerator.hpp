#pragma once

#include <cstdint>

namespace VeloraCore {

// One segment of an envelope: from `initialValue` to `finalValue` in `lengthSamples` steps.
struct SegmentDescriptor {
    double initialValue = 0.0;   // level at which the segment starts
    double finalValue = 0.0;     // level at which it ends
    double tco = 0.0;            // ≤ 0 linear; > 0 exponential, the overshoot of the virtual target
    std::int32_t lengthSamples = 0; // steps; 0 skipped where skipping applies; negative endless (constant only)
};

// Moves a value from a start level to a target level in a given number of steps, along a straight line or
// an exponential curve that still lands exactly on the target.
//
// An exponential segment aims at a virtual target `tco` beyond the real one; the distance to it shrinks by
// `multiplier` each step and equals `tco` after exactly the segment's length. Render thread.
class ExponentialSegmentGenerator {
public:
    // Starts a segment. Render thread.
    void reset(double initialValue, double targetValue, double tco, int segmentLengthSamples) noexcept;

    double output = 0.0;      // current level
    double target = 0.0;      // level at which the segment ends
    double offset = 0.0;      // additive term of the exponential step
    double multiplier = 0.0;  // multiplicative term; the per-step increment in linear segments
    bool isRising = false;
    bool isHorizontal = true; // start level equals target: a hold
    std::int32_t segmentSampleCounter = 0; // steps taken in the segment
    std::int32_t segmentLength = -1;       // steps of the segment; negative endless
    bool isLinear = true;
};

} // namespace VeloraCore
