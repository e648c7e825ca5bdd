#pragma once

#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterAudioUnit.hpp"
#include "framework/core/VLNodeKit.hpp"

#include <memory>

// The stereo field limiter node: narrows the stereo image of a two-channel signal by an amount
// from 0 (unchanged) to 1 (mono), each change gliding over the ramp duration. Control thread.
class VLStereoFieldLimiter
    : public VLParameterNode<VLStereoFieldLimiter, VLStereoFieldLimiterAudioUnit, VLInput> {
public:
    static constexpr const char* kClassName = "VLStereoFieldLimiter";

    // Effect "sflm" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A limiter at `amount`, fed by `input` when given.
    static std::shared_ptr<VLStereoFieldLimiter> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                        double amount = 1.0);

    const std::shared_ptr<AUParameter>& amountParameter() const noexcept
    {
        return parameter(VLStereoFieldLimiterParameters::amount);
    }

    // Limiting amount: 0 unchanged, 1 mono.
    double amount() const noexcept { return value(VLStereoFieldLimiterParameters::amount); }
    void setAmount(double value) { setValue(VLStereoFieldLimiterParameters::amount, value); }

private:
    using VLParameterNode::VLParameterNode;
};
