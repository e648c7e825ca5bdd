#pragma once

#include "framework/core/VLAudioUnitBase.hpp"

#include <cstdint>

// The booster's unit: declares the two gain parameters and makes the booster kernel.
// Tree: "leftGain" (address 0) and "rightGain" (address 1), linear gain 0 to 2,
// readable, writable and can-ramp. Ramp duration (2) and type (3) are set by address.
class VLBoosterAudioUnit final : public VLAudioUnitBase {
public:
    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override;
    bool canProcessInPlace() const override { return true; }

    // Written by the node; the kernel holds the values it renders with. Control thread.
    double leftGain = 1.0;
    double rightGain = 1.0;
    double rampDuration = 0.0;
    int rampType = 0;

protected:
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using VLAudioUnitBase::VLAudioUnitBase;
};
