#pragma once

#include "framework/Common/Nodes/Effects/Modulation/Flanger/VLFlangerAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The flanger node: each of the first two channels through a delay swept by a triangle above
// a 0.01 ms floor in a 10 ms window, the right sweep a quarter period ahead, mixed with the
// direct signal; `stop()` and `bypass()` pass the input through. Control thread.
class VLFlanger : public VLEffectNode<VLFlanger, VLFlangerAudioUnit> {
    using Row = VLFlangerParameters;

public:
    static constexpr const char* kClassName = "VLFlanger";

    // Effect "flgr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultDepth = defaultValue(Row::depth);
    static constexpr double defaultFeedback = defaultValue(Row::feedback);
    static constexpr double defaultDryWetMix = defaultValue(Row::dryWetMix);
    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> depthRange = range(Row::depth);
    static constexpr ClosedRange<double> feedbackRange = range(Row::feedback);
    static constexpr ClosedRange<double> dryWetMixRange = range(Row::dryWetMix);

    // A flanger fed by `input` when given, holding the values given.
    static std::shared_ptr<VLFlanger> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                             double frequency = defaultFrequency, double depth = defaultDepth,
                                             double feedback = defaultFeedback, double dryWetMix = defaultDryWetMix);

    const std::shared_ptr<AUParameter>& frequencyParameter() const noexcept { return parameter(Row::frequency); }
    const std::shared_ptr<AUParameter>& depthParameter() const noexcept { return parameter(Row::depth); }
    const std::shared_ptr<AUParameter>& feedbackParameter() const noexcept { return parameter(Row::feedback); }
    const std::shared_ptr<AUParameter>& dryWetMixParameter() const noexcept { return parameter(Row::dryWetMix); }

    // Sweeps per second.
    double frequency() const noexcept { return value(Row::frequency); }
    void setFrequency(double v) { setValue(Row::frequency, v); }
    // 0 holds the delay at its floor (one sample); 1 sweeps about 2.5 to 7.5 ms.
    double depth() const noexcept { return value(Row::depth); }
    void setDepth(double v) { setValue(Row::depth, v); }
    // Negative values invert the fed-back signal.
    double feedback() const noexcept { return value(Row::feedback); }
    void setFeedback(double v) { setValue(Row::feedback, v); }
    // The share of the delayed signal: 0 is the input alone.
    double dryWetMix() const noexcept { return value(Row::dryWetMix); }
    void setDryWetMix(double v) { setValue(Row::dryWetMix, v); }

private:
    friend class VLEffectNode<VLFlanger, VLFlangerAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
