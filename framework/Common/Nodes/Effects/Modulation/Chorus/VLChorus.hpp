#pragma once

#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorusAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/Modulation/VLModulatedDelayNode.hpp"

#include <memory>

// The chorus node: each of the first two channels through a delay swept by a sine around the
// middle of a 3.518 to 24 ms window, the right sweep a quarter period ahead, mixed with the
// direct signal; `stop()` and `bypass()` pass the input through. Control thread.
class VLChorus : public VLModulatedDelayNode<VLChorus, VLChorusAudioUnit> {
    using Row = VLChorusParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:frequency:depth:feedback:dryWetMix:chorusMode:)";
    static constexpr const char* kClassName = "VLChorus";

    // Effect "chrs" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A chorus fed by `input` when given, holding the values given.
    static std::shared_ptr<VLChorus> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                            double frequency = defaultFrequency, double depth = defaultDepth,
                                            double feedback = defaultFeedback, double dryWetMix = defaultDryWetMix,
                                            int chorusMode = 0);

    const std::shared_ptr<AUParameter>& chorusModeParameter() const noexcept { return chorusModeParameter_; }

    // 0 to 3; modes 1 to 3 shift the right line's feedback modulation by 0.2 samples.
    int chorusMode() const noexcept { return chorusMode_; }
    void setChorusMode(int mode);

private:
    friend class VLEffectNode<VLChorus, VLChorusAudioUnit>;
    using VLModulatedDelayNode::VLModulatedDelayNode;

    std::shared_ptr<AUParameter> chorusModeParameter_;
    int chorusMode_ = 0;
};
