#pragma once

#include "framework/Common/Nodes/Effects/Modulation/Flanger/VLFlangerAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/Modulation/VLModulatedDelayNode.hpp"

#include <memory>

// The flanger node: each of the first two channels through a delay swept by a triangle above
// a 0.01 ms floor in a 10 ms window, the right sweep a quarter period ahead, mixed with the
// direct signal; `stop()` and `bypass()` pass the input through. Control thread.
class VLFlanger : public VLModulatedDelayNode<VLFlanger, VLFlangerAudioUnit> {
    using Row = VLFlangerParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:frequency:depth:feedback:dryWetMix:)";
    static constexpr const char* kClassName = "VLFlanger";

    // Effect "flgr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A flanger fed by `input` when given, holding the values given.
    static std::shared_ptr<VLFlanger> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                             double frequency = defaultFrequency, double depth = defaultDepth,
                                             double feedback = defaultFeedback, double dryWetMix = defaultDryWetMix);



private:
    friend class VLEffectNode<VLFlanger, VLFlangerAudioUnit>;
    using VLModulatedDelayNode::VLModulatedDelayNode;
};
