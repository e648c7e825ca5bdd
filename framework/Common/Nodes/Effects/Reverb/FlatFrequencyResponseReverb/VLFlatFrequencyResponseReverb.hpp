#pragma once

#include "framework/Common/Nodes/Effects/Reverb/FlatFrequencyResponseReverb/VLFlatFrequencyResponseReverbAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/Reverb/VLLoopReverbNode.hpp"

#include <memory>

// The flat-frequency-response reverb node: all-pass echoes of every channel (no colouring of
// the spectrum) repeating at the loop duration and dying away by 60 dB over `reverbDuration`; `stop()` and `bypass()` pass the input through. Control thread.
class VLFlatFrequencyResponseReverb : public VLLoopReverbNode<VLFlatFrequencyResponseReverb, VLFlatFrequencyResponseReverbAudioUnit> {
public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:reverbDuration:loopDuration:)";
    static constexpr const char* kClassName = "VLFlatFrequencyResponseReverb";

    // Effect "alps" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A flat-frequency-response reverb fed by `input` when given, with a loop of `loopDuration` seconds.
    static std::shared_ptr<VLFlatFrequencyResponseReverb> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                      double reverbDuration = defaultReverbDuration,
                                                      double loopDuration = defaultLoopDuration);

private:
    friend class VLEffectNode<VLFlatFrequencyResponseReverb, VLFlatFrequencyResponseReverbAudioUnit>;
    using VLLoopReverbNode::VLLoopReverbNode;
};
