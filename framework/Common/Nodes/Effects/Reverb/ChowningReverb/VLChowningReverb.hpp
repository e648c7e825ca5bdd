#pragma once

#include "framework/Common/Nodes/Effects/Reverb/ChowningReverb/VLChowningReverbAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The Chowning reverb node: a fixed reverberator without parameters, processing from
// construction on; `stop()` and `bypass()` pass the input through; `rampDuration` is kept and
// sent but changes nothing. Control thread.
class VLChowningReverb : public VLEffectNode<VLChowningReverb, VLChowningReverbAudioUnit> {
public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:)";
    static constexpr const char* kClassName = "VLChowningReverb";

    // Effect "jcrv" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A reverb fed by `input` when given. Nothing is looked up, so nothing is logged when the
    // unit is missing.
    static std::shared_ptr<VLChowningReverb> create(const std::shared_ptr<VLOutput>& input = nullptr);

private:
    friend class VLEffectNode<VLChowningReverb, VLChowningReverbAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
