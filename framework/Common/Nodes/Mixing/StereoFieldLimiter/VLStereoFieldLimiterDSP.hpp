#pragma once

#include "framework/core/VLNodeDSP.hpp"

#include <cstdint>

// The limiter's parameter: the amount, 0 (unchanged) to 1 (both channels carry the mid signal).
// Address 1 is the ramp duration in seconds, not in the tree.
struct VLStereoFieldLimiterParameters {
    enum Address : AUParameterAddress { amount = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        {"amount", "Limiting amount", amount, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 1.0f},
    };
};

// The stereo field limiter's kernel: narrows the stereo image by blending each channel with
// the opposite one.
//
// Per frame, with a the amount: left = L (1 - a/2) + (a R)/2 and right = R (1 - a/2) + (a L)/2,
// both from the inputs as they arrived (in place is safe); a R and a L in single precision, the
// rest in double precision. The amount glides linearly, stepped every 8 frames. Channels other
// than the first pair, a single channel, and every channel of a stopped kernel pass through.
// Render-time parameter events are ignored.
class VLStereoFieldLimiterDSP final : public VLNodeDSP<VLStereoFieldLimiterParameters> {
public:
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    // One frame of the blend. Any thread (pure function).
    static void limitFrame(float amount, float inLeft, float inRight, float& outLeft, float& outRight) noexcept
    {
        const double keep = 1.0 - static_cast<double>(amount) * 0.5;
        const float fromRight = amount * inRight;
        const float fromLeft = amount * inLeft;
        outLeft = static_cast<float>(static_cast<double>(inLeft) * keep + static_cast<double>(fromRight) * 0.5);
        outRight = static_cast<float>(static_cast<double>(inRight) * keep + static_cast<double>(fromLeft) * 0.5);
    }
};

// A new limiter kernel for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createStereoFieldLimiterDSP(int channelCount, double sampleRate);
