#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPannerAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <memory>

// The stereo panner node: places a stereo signal between left and right with an equal-power
// law, each change of `pan` gliding over the ramp duration. Control thread.
class VLPanner : public VLNode, public VLInput, public VLToggleable, public VLComponent<VLPanner, VLPannerAudioUnit> {
public:
    static constexpr const char* kClassName = "VLPanner";

    // Effect "pan2" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // The positions from hard left to hard right; `pan` is not limited to it.
    static constexpr double kPanMinimum = -1.0;
    static constexpr double kPanMaximum = 1.0;

    // A panner at `pan`, fed by `input` when given.
    static std::shared_ptr<VLPanner> create(const std::shared_ptr<VLOutput>& input = nullptr, double pan = 0.0);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const std::shared_ptr<VLPannerAudioUnit>& internalAU() const noexcept { return internalAU_; }
    const std::shared_ptr<AUParameter>& panParameter() const noexcept { return panParameter_; }

    // Position: -1 hard left, 0 centre, 1 hard right.
    double pan() const noexcept { return pan_; }
    void setPan(double value);

    // Glide length in seconds of pan changes (the kernel glides over 10000 frames until set).
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);

    // Start and stop the unit; a stopped panner passes its input unchanged.
    bool isStarted() const override;
    void start() override;
    void stop() override;

private:
    explicit VLPanner(double pan) : pan_(pan) {}

    std::shared_ptr<VLPannerAudioUnit> internalAU_;
    std::shared_ptr<AUParameter> panParameter_;
    double rampDuration_ = VLSettings::rampDuration();
    double pan_;
};
