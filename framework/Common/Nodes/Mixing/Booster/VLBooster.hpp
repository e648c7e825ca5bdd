#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <memory>

// The gain node: channel 0 times the left gain, every further channel times the
// right gain, each change gliding over `rampDuration` along `rampType`.
// Control thread.
class VLBooster : public VLNode, public VLInput, public VLToggleable, public VLComponent<VLBooster, VLBoosterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLBooster";

    // Effect "bstr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A booster with `gain` on both sides, fed by `input` when given.
    static std::shared_ptr<VLBooster> create(const std::shared_ptr<VLOutput>& input = nullptr, double gain = 1.0);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const std::shared_ptr<VLBoosterAudioUnit>& internalAU() const noexcept { return internalAU_; }
    const std::shared_ptr<AUParameter>& leftGainParameter() const noexcept { return leftGainParameter_; }
    const std::shared_ptr<AUParameter>& rightGainParameter() const noexcept { return rightGainParameter_; }

    // Linear gain of both sides; writing sets `leftGain` and `rightGain` too.
    double gain() const noexcept { return gain_; }
    void setGain(double value);
    double leftGain() const noexcept { return leftGain_; }
    void setLeftGain(double value);
    double rightGain() const noexcept { return rightGain_; }
    void setRightGain(double value);

    // `gain` in decibels: 20 log10(gain); writing sets gain to 10^(dB / 20).
    double dB() const;
    void setDB(double value);

    // Glide length in seconds and curve of gain changes.
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);
    VLSettings::RampType rampType() const noexcept { return rampType_; }
    void setRampType(VLSettings::RampType type);

    // Start and stop the unit; a stopped booster passes its input unchanged.
    bool isStarted() const override;
    void start() override;
    void stop() override;

private:
    explicit VLBooster(double gain);

    std::shared_ptr<VLBoosterAudioUnit> internalAU_;
    std::shared_ptr<AUParameter> leftGainParameter_;
    std::shared_ptr<AUParameter> rightGainParameter_;
    double rampDuration_ = VLSettings::rampDuration();
    VLSettings::RampType rampType_ = VLSettings::RampType::linear;
    double gain_;
    double leftGain_;
    double rightGain_;
};
