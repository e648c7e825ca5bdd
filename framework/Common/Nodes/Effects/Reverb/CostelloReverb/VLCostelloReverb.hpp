#pragma once

#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverbAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The Costello reverb node: a stereo feedback-delay-network reverb whose `feedback` sets the
// length of the tail and `cutoffFrequency` its brightness; `stop()` and `bypass()` pass the
// input through. Control thread.
class VLCostelloReverb : public VLEffectNode<VLCostelloReverb, VLCostelloReverbAudioUnit> {
    using Row = VLCostelloReverbParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:feedback:cutoffFrequency:)";
    static constexpr const char* kClassName = "VLCostelloReverb";

    // Effect "rvsc" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultFeedback = defaultValue(Row::feedback);
    static constexpr double defaultCutoffFrequency = defaultValue(Row::cutoffFrequency);
    static constexpr ClosedRange<double> feedbackRange = range(Row::feedback);
    static constexpr ClosedRange<double> cutoffFrequencyRange = range(Row::cutoffFrequency);

    // A reverb fed by `input` when given, holding the values given.
    static std::shared_ptr<VLCostelloReverb> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                    double feedback = defaultFeedback,
                                                    double cutoffFrequency = defaultCutoffFrequency);

    const std::shared_ptr<AUParameter>& feedbackParameter() const noexcept { return parameter(Row::feedback); }
    const std::shared_ptr<AUParameter>& cutoffFrequencyParameter() const noexcept {
        return parameter(Row::cutoffFrequency);
    }

    double feedback() const noexcept { return value(Row::feedback); }
    void setFeedback(double v) { setValue(Row::feedback, v); }
    // Hertz.
    double cutoffFrequency() const noexcept { return value(Row::cutoffFrequency); }
    void setCutoffFrequency(double v) { setValue(Row::cutoffFrequency, v); }

    // Presets: cutoff first, then feedback, through the setters (so they glide).
    void presetShortTailCostelloReverb();
    void presetLowRingingLongTailCostelloReverb();
    // Logs the node's values as the source of a new preset method, one record per line.
    void printCurrentValuesAsPreset() const;

private:
    friend class VLEffectNode<VLCostelloReverb, VLCostelloReverbAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
