#pragma once

#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorusAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The chorus node: each of the first two channels through a delay swept by a sine around the
// middle of a 3.518 to 24 ms window, the right sweep a quarter period ahead, mixed with the
// direct signal; `stop()` and `bypass()` pass the input through. Control thread.
class VLChorus : public VLEffectNode<VLChorus, VLChorusAudioUnit> {
    using Row = VLChorusParameters;

public:
    static constexpr const char* kClassName = "VLChorus";

    // Effect "chrs" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultDepth = defaultValue(Row::depth);
    static constexpr double defaultFeedback = defaultValue(Row::feedback);
    static constexpr double defaultDryWetMix = defaultValue(Row::dryWetMix);
    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> depthRange = range(Row::depth);
    static constexpr ClosedRange<double> feedbackRange = range(Row::feedback);
    static constexpr ClosedRange<double> dryWetMixRange = range(Row::dryWetMix);

    // A chorus fed by `input` when given, holding the values given.
    static std::shared_ptr<VLChorus> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                            double frequency = defaultFrequency, double depth = defaultDepth,
                                            double feedback = defaultFeedback, double dryWetMix = defaultDryWetMix,
                                            int chorusMode = 0);

    const std::shared_ptr<AUParameter>& frequencyParameter() const noexcept { return parameter(Row::frequency); }
    const std::shared_ptr<AUParameter>& depthParameter() const noexcept { return parameter(Row::depth); }
    const std::shared_ptr<AUParameter>& feedbackParameter() const noexcept { return parameter(Row::feedback); }
    const std::shared_ptr<AUParameter>& dryWetMixParameter() const noexcept { return parameter(Row::dryWetMix); }
    const std::shared_ptr<AUParameter>& chorusModeParameter() const noexcept { return chorusModeParameter_; }

    // Sweeps per second.
    double frequency() const noexcept { return value(Row::frequency); }
    void setFrequency(double v) { setValue(Row::frequency, v); }
    // 0 holds the delay at the middle of the window; 1 sweeps the whole window.
    double depth() const noexcept { return value(Row::depth); }
    void setDepth(double v) { setValue(Row::depth, v); }
    double feedback() const noexcept { return value(Row::feedback); }
    void setFeedback(double v) { setValue(Row::feedback, v); }
    // The share of the delayed signal: 0 is the input alone.
    double dryWetMix() const noexcept { return value(Row::dryWetMix); }
    void setDryWetMix(double v) { setValue(Row::dryWetMix, v); }
    // 0 to 3; modes 1 to 3 shift the right line's feedback modulation by 0.2 samples.
    int chorusMode() const noexcept { return chorusMode_; }
    void setChorusMode(int mode);

private:
    friend class VLEffectNode<VLChorus, VLChorusAudioUnit>;
    using VLEffectNode::VLEffectNode;

    std::shared_ptr<AUParameter> chorusModeParameter_;
    int chorusMode_ = 0;
};
