#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <memory>

// The stereo field limiter node: narrows the stereo image of a two-channel signal by an amount
// from 0 (unchanged) to 1 (mono), each change gliding over the ramp duration. Control thread.
class VLStereoFieldLimiter : public VLNode, public VLInput, public VLToggleable, public VLComponent<VLStereoFieldLimiter, VLStereoFieldLimiterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLStereoFieldLimiter";

    // Effect "sflm" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A limiter at `amount`, fed by `input` when given.
    static std::shared_ptr<VLStereoFieldLimiter> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                        double amount = 1.0);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const std::shared_ptr<VLStereoFieldLimiterAudioUnit>& internalAU() const noexcept { return internalAU_; }
    const std::shared_ptr<AUParameter>& amountParameter() const noexcept { return amountParameter_; }

    // Limiting amount: 0 unchanged, 1 mono.
    double amount() const noexcept { return amount_; }
    void setAmount(double value);

    // Glide length in seconds of amount changes (the kernel glides over 10000 frames until set).
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);

    // Start and stop the unit; a stopped limiter passes its input unchanged.
    bool isStarted() const override;
    void start() override;
    void stop() override;

private:
    explicit VLStereoFieldLimiter(double amount) : amount_(amount) {}

    std::shared_ptr<VLStereoFieldLimiterAudioUnit> internalAU_;
    std::shared_ptr<AUParameter> amountParameter_;
    double rampDuration_ = VLSettings::rampDuration();
    double amount_;
};
