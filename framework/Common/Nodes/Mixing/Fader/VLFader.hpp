#pragma once

#include "framework/Common/Nodes/Mixing/Automation/VLAutomatable.hpp"
#include "framework/Common/Nodes/Mixing/Automation/VLParameterAutomation.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderAudioUnit.hpp"
#include "framework/core/VLNodeKit.hpp"

#include <memory>

// The gain stage with shaped gain ramps: a gain per side, each ramp following a curve set by
// taper, skew and offset, scheduled sample-accurately through its parameter automation; it also
// swaps or sums the two channels. Gain writes through the node jump (no glide). Control thread.
class VLFader : public VLParameterNode<VLFader, VLFaderAudioUnit, VLInput, VLAutomatable> {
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

    // The automation, absent without a unit and after `detach()`.
    const std::shared_ptr<VLParameterAutomation>& parameterAutomation() const noexcept { return parameterAutomation_; }

    // Every write is sent to the unit, changed or not.
    double gain() const noexcept { return gain_; }
    void setGain(double value); // both sides
    double leftGain() const noexcept { return value(Row::leftGain); }
    void setLeftGain(double value) { pushValue(Row::leftGain, value); }
    double rightGain() const noexcept { return value(Row::rightGain); }
    void setRightGain(double value) { pushValue(Row::rightGain, value); }
    double dB() const;
    void setDB(double value);
    double taper() const noexcept { return value(Row::taper); }
    void setTaper(double value) { pushValue(Row::taper, value); }
    double skew() const noexcept { return value(Row::skew); }
    void setSkew(double value) { pushValue(Row::skew, value); }
    double offset() const noexcept { return value(Row::offset); }
    void setOffset(double value) { pushValue(Row::offset, value); }
    bool flipStereo() const noexcept { return value(Row::flipStereo) != 0.0; }
    void setFlipStereo(bool value) { pushValue(Row::flipStereo, value ? 1.0 : 0.0); }
    bool mixToMono() const noexcept { return value(Row::mixToMono) != 0.0; }
    void setMixToMono(bool value) { pushValue(Row::mixToMono, value ? 1.0 : 0.0); }

    void startAutomation(const std::optional<AVAudioTime>& at, const std::optional<AVAudioTime>& duration) override;
    void stopAutomation() override;
    // Adds the taper, skew and offset points (when given), then one point per gain side.
    void addAutomationPoint(double value, std::int64_t sampleTime, std::int64_t anchorTime, std::uint32_t rampDuration,
                            std::optional<double> taper, std::optional<double> skew,
                            std::optional<std::uint32_t> offset) override;

    // Detaches the node and drops the automation.
    void detach() override;

private:
    using Row = VLFaderParameters;

    VLFader(double gain, double taper, double skew, double offset)
        : VLParameterNode({gain, gain, taper, skew, offset}), gain_(gain) {}

    std::shared_ptr<VLParameterAutomation> parameterAutomation_;
    double gain_;
};
