#pragma once

#include "framework/Common/Nodes/Generators/Noise/WhiteNoise/VLWhiteNoiseAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Noise/VLNoiseNode.hpp"

// The white noise node: sounds from construction at its amplitude until stopped. Control thread.
class VLWhiteNoise : public VLNoiseNode<VLWhiteNoise, VLWhiteNoiseAudioUnit> {
public:
    static constexpr const char* kClassName = "VLWhiteNoise";

    // Generator "wnoz" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of `amplitude`, its unit attached to the shared engine.
    static std::shared_ptr<VLWhiteNoise> create(double amplitude);

private:
    friend VLNoiseNode;
    using VLNoiseNode::VLNoiseNode;
};
