#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Mixing/Automation/VLAutomatable.hpp"
#include "framework/Common/Nodes/Mixing/Automation/VLParameterAutomation.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <memory>

// The gain stage with shaped gain ramps: a gain per side, each ramp following a curve set by
// taper, skew and offset, scheduled sample-accurately through its parameter automation; it also
// swaps or sums the two channels. Gain writes through the node jump (no glide). Control thread.
class VLFader : public VLNode,
                public VLInput,
                public VLToggleable,
                public VLAutomatable,
                public VLComponent<VLFader, VLFaderAudioUnit> {
public:
    static constexpr const char* kClassName = "VLFader";

    // Effect "fder" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // The range of the gain parameters of faders created from now on (initially 0 to 4).
    static ClosedRange<double> gainRange() { return VLFaderAudioUnit::gainRange(); }
    static void setGainRange(ClosedRange<double> range) { VLFaderAudioUnit::setGainRange(range); }

    // A fader fed by `input` when given.
    static std::shared_ptr<VLFader> create(const std::shared_ptr<VLOutput>& input = nullptr, double gain = 1.0,
                                           double taper = 1.0, double skew = 0.0, double offset = 0.0);
    ~VLFader() override;

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const std::shared_ptr<VLFaderAudioUnit>& internalAU() const noexcept { return internalAU_; }
    // The automation, absent without a unit and after `detach()`.
    const std::shared_ptr<VLParameterAutomation>& parameterAutomation() const noexcept { return parameterAutomation_; }

    double gain() const noexcept { return gain_; }
    void setGain(double value); // both sides
    double leftGain() const noexcept { return leftGain_; }
    void setLeftGain(double value);
    double rightGain() const noexcept { return rightGain_; }
    void setRightGain(double value);
    double dB() const;
    void setDB(double value);
    double taper() const noexcept { return taper_; }
    void setTaper(double value);
    double skew() const noexcept { return skew_; }
    void setSkew(double value);
    double offset() const noexcept { return offset_; }
    void setOffset(double value);
    bool flipStereo() const noexcept { return flipStereo_; }
    void setFlipStereo(bool value);
    bool mixToMono() const noexcept { return mixToMono_; }
    void setMixToMono(bool value);

    bool isStarted() const override;
    void start() override; // through bypass
    void stop() override;

    void startAutomation(const std::optional<AVAudioTime>& at, const std::optional<AVAudioTime>& duration) override;
    void stopAutomation() override;
    // Adds the taper, skew and offset points (when given), then one point per gain side.
    void addAutomationPoint(double value, std::int64_t sampleTime, std::int64_t anchorTime, std::uint32_t rampDuration,
                            std::optional<double> taper, std::optional<double> skew,
                            std::optional<std::uint32_t> offset) override;

    // Detaches the node and drops the automation.
    void detach() override;

private:
    VLFader(double gain, double taper, double skew, double offset)
        : gain_(gain), leftGain_(gain), rightGain_(gain), taper_(taper), skew_(skew), offset_(offset) {}
    void push(const std::shared_ptr<AUParameter>& parameter, AUParameterAddress address, double value);

    std::shared_ptr<VLFaderAudioUnit> internalAU_;
    std::shared_ptr<VLParameterAutomation> parameterAutomation_;
    std::shared_ptr<AUParameter> leftGainParameter_, rightGainParameter_, taperParameter_, skewParameter_,
        offsetParameter_, flipStereoParameter_, mixToMonoParameter_;
    double gain_, leftGain_, rightGain_, taper_, skew_, offset_;
    bool flipStereo_ = false;
    bool mixToMono_ = false;
};
