#pragma once

#include "framework/core/VLAudioUnitBase.hpp"

#include <cstdint>

// The stereo field limiter's unit: declares the amount parameter and makes the limiter kernel.
// Tree: "amount" (address 0), generic, 0 to 1, readable, writable and can-ramp. The ramp
// duration (address 1) is set by address.
class VLStereoFieldLimiterAudioUnit final : public VLAudioUnitBase {
public:
    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override;
    bool canProcessInPlace() const override { return true; }

    // Written by the node; the kernel holds the values it renders with. Control thread.
    double amount = 1.0;
    double rampDuration = 0.0;

protected:
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using VLAudioUnitBase::VLAudioUnitBase;
};
