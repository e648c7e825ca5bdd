#pragma once

#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlockDSP.hpp"
#include "framework/core/VLAudioUnitBase.hpp"

// The DC block's unit: an empty parameter tree over the DC-block kernel, processing in place.
class VLDCBlockAudioUnit final : public VLAudioUnitBase {
public:
    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override {
        return createDCBlockDSP(static_cast<int>(channelCount), sampleRate);
    }
    bool canProcessInPlace() const override { return true; }

private:
    friend class AUAudioUnit;
    using VLAudioUnitBase::VLAudioUnitBase;
};
