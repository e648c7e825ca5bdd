#pragma once

#include "framework/core/VLAudioUnitBase.hpp"

#include <cstdint>

// The panner's unit: declares the pan parameter and makes the panner kernel.
// Tree: "pan" (address 0), generic, -1 to 1, readable, writable and can-ramp. The ramp
// duration (address 1) is set by address.
class VLPannerAudioUnit final : public VLAudioUnitBase {
public:
    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override;
    bool canProcessInPlace() const override { return true; }

    // Written by the node; the kernel holds the values it renders with. Control thread.
    double pan = 0.0;
    double rampDuration = 0.0;

protected:
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using VLAudioUnitBase::VLAudioUnitBase;
};
