#pragma once

#include "framework/core/VLDSPBase.hpp"
#include "framework/core/VLLinearParameterRamp.hpp"

#include <cstdint>

// The stereo field limiter's kernel: narrows the stereo image by blending each channel with
// the opposite one.
//
// Parameters (address: name, unit, range):
//   0 amount        0 (unchanged) to 1 (both channels carry the mid signal)
//   1 rampDuration  seconds; frames = whole sample rate x seconds, truncated (10000 frames until set)
// Per frame, with a the amount: left = L (1 - a/2) + (a R)/2 and right = R (1 - a/2) + (a L)/2,
// both from the inputs as they arrived (in place is safe); a R and a L in single precision, the
// rest in double precision. The amount glides linearly, stepped every 8 frames. Channels other
// than the first pair, a single channel, and every channel of a stopped kernel pass through.
// Render-time parameter events are ignored.
class VLStereoFieldLimiterDSP final : public VLDSPBase {
public:
    enum Address : AUParameterAddress { amount = 0, rampDuration = 1 };

    VLStereoFieldLimiterDSP() = default;
    ~VLStereoFieldLimiterDSP() override = default;

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    float getParameter(AUParameterAddress address) noexcept override;

    // One frame of the blend. Any thread (pure function).
    static void limitFrame(float amount, float inLeft, float inRight, float& outLeft, float& outRight) noexcept
    {
        const double keep = 1.0 - static_cast<double>(amount) * 0.5;
        const float fromRight = amount * inRight;
        const float fromLeft = amount * inLeft;
        outLeft = static_cast<float>(static_cast<double>(inLeft) * keep + static_cast<double>(fromRight) * 0.5);
        outRight = static_cast<float>(static_cast<double>(inRight) * keep + static_cast<double>(fromLeft) * 0.5);
    }

private:
    VLLinearParameterRamp amountRamp_{1.0f, 10000};
};

// A new limiter kernel for `channelCount` channels at `sampleRate`; sets the base fields itself.
// Control thread.
VLDSPBase* createStereoFieldLimiterDSP(int channelCount, double sampleRate);
