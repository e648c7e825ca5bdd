#pragma once

#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelayAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The stereo delay node: two delay lines of up to 2 s with feedback, a mix and a ping-pong
// mode. The mix weighs the input: `dryWetMix` 1 is the input alone and 0 the echoes alone.
// `stop()` and `bypass()` pass the input through; `clear()` drops every pending echo.
// Control thread.
class VLStereoDelay : public VLEffectNode<VLStereoDelay, VLStereoDelayAudioUnit> {
    using Row = VLStereoDelayParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:maximumDelayTime:time:feedback:dryWetMix:pingPong:)";
    static constexpr const char* kClassName = "VLStereoDelay";

    // Effect "sdly" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultTime = defaultValue(Row::time);
    static constexpr double defaultFeedback = defaultValue(Row::feedback);
    static constexpr double defaultDryWetMix = defaultValue(Row::dryWetMix);
    static constexpr ClosedRange<double> timeRange = range(Row::time);
    static constexpr ClosedRange<double> feedbackRange = range(Row::feedback);
    static constexpr ClosedRange<double> dryWetMixRange = range(Row::dryWetMix);

    // A stereo delay fed by `input` when given, holding the values given; the lines hold 2 s
    // whatever `maximumDelayTime` says.
    static std::shared_ptr<VLStereoDelay> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                 double maximumDelayTime = 2.0, double time = defaultTime,
                                                 double feedback = defaultFeedback,
                                                 double dryWetMix = defaultDryWetMix, bool pingPong = false);

    const std::shared_ptr<AUParameter>& timeParameter() const noexcept { return parameter(Row::time); }
    const std::shared_ptr<AUParameter>& feedbackParameter() const noexcept { return parameter(Row::feedback); }
    const std::shared_ptr<AUParameter>& dryWetMixParameter() const noexcept { return parameter(Row::dryWetMix); }
    const std::shared_ptr<AUParameter>& pingPongParameter() const noexcept { return parameter(Row::pingPong); }

    // Seconds; 0 echoes one sample late.
    double time() const noexcept { return value(Row::time); }
    void setTime(double v) { setValue(Row::time, v); }
    double feedback() const noexcept { return value(Row::feedback); }
    void setFeedback(double v) { setValue(Row::feedback, v); }
    // The share of the input: 1 is the input alone, 0 the echoes alone.
    double dryWetMix() const noexcept { return value(Row::dryWetMix); }
    void setDryWetMix(double v) { setValue(Row::dryWetMix, v); }
    // The first echo on the left after `time`, on the right after twice `time`.
    bool pingPong() const noexcept { return value(Row::pingPong) > 0.5; }
    void setPingPong(bool on) { setValue(Row::pingPong, on ? 1.0 : 0.0); }

    // Drops every pending echo at the next render; nothing without a unit.
    void clear();

private:
    friend class VLEffectNode<VLStereoDelay, VLStereoDelayAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
