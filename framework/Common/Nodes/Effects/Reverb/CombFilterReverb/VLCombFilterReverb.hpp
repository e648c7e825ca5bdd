#pragma once

#include "framework/Common/Nodes/Effects/Reverb/CombFilterReverb/VLCombFilterReverbAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/Reverb/VLLoopReverbNode.hpp"

#include <memory>

// The comb-filter reverb node: echoes of every channel repeating at the loop duration and dying
// away by 60 dB over `reverbDuration`; `stop()` and `bypass()` pass the input through. Control thread.
class VLCombFilterReverb : public VLLoopReverbNode<VLCombFilterReverb, VLCombFilterReverbAudioUnit> {
public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:reverbDuration:loopDuration:)";
    static constexpr const char* kClassName = "VLCombFilterReverb";

    // Effect "comb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A comb-filter reverb fed by `input` when given, with a loop of `loopDuration` seconds.
    static std::shared_ptr<VLCombFilterReverb> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                      double reverbDuration = defaultReverbDuration,
                                                      double loopDuration = defaultLoopDuration);

private:
    friend class VLEffectNode<VLCombFilterReverb, VLCombFilterReverbAudioUnit>;
    using VLLoopReverbNode::VLLoopReverbNode;
};
