#pragma once

#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelayAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The variable delay node: every channel delayed by `time` seconds (up to 10; a change glides
// over `rampDuration`), `feedback` of the delayed signal fed back; the output is the delayed
// signal alone, with no input mixed in. `stop()` and `bypass()` pass the input through;
// `clear()` silences the pending echoes. Control thread.
class VLVariableDelay : public VLEffectNode<VLVariableDelay, VLVariableDelayAudioUnit> {
    using Row = VLVariableDelayParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:time:feedback:maximumDelayTime:)";
    static constexpr const char* kClassName = "VLVariableDelay";

    // Effect "vdla" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultTime = defaultValue(Row::time);
    static constexpr double defaultFeedback = defaultValue(Row::feedback);
    static constexpr double defaultMaximumDelayTime = 5.0;
    static constexpr ClosedRange<double> timeRange = range(Row::time);
    static constexpr ClosedRange<double> feedbackRange = range(Row::feedback);

    // A variable delay fed by `input` when given. `maximumDelayTime` is accepted and not used:
    // the lines always hold 10 seconds.
    static std::shared_ptr<VLVariableDelay> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                   double time = defaultTime, double feedback = defaultFeedback,
                                                   double maximumDelayTime = defaultMaximumDelayTime);

    const std::shared_ptr<AUParameter>& timeParameter() const noexcept { return parameter(Row::time); }
    const std::shared_ptr<AUParameter>& feedbackParameter() const noexcept { return parameter(Row::feedback); }

    // Seconds.
    double time() const noexcept { return value(Row::time); }
    void setTime(double v) { setValue(Row::time, v); }
    double feedback() const noexcept { return value(Row::feedback); }
    void setFeedback(double v) { setValue(Row::feedback, v); }

    // Silences the pending echoes (at the kernel's next render); nothing without a unit.
    void clear();

private:
    friend class VLEffectNode<VLVariableDelay, VLVariableDelayAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
