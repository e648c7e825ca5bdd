#pragma once

#include "framework/Common/Nodes/Effects/Reverb/Convolution/VLConvolutionDSP.hpp"
#include "framework/core/VLAudioUnitBase.hpp"

// The convolution's unit: an empty parameter tree over the convolution kernel, processing
// in place. `rampDuration` is kept and never used.
class VLConvolutionAudioUnit final : public VLAudioUnitBase {
public:
    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override {
        return createConvolutionDSP(static_cast<int>(channelCount), sampleRate);
    }
    bool canProcessInPlace() const override { return true; }

    // The kernel, for the node's and the tests' questions. Any thread.
    const VLConvolutionDSP* convolutionKernel() const noexcept { return static_cast<const VLConvolutionDSP*>(kernel()); }

private:
    friend class AUAudioUnit;
    using VLAudioUnitBase::VLAudioUnitBase;
};
