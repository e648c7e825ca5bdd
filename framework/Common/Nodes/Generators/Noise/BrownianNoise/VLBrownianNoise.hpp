#pragma once

#include "framework/Common/Nodes/Generators/Noise/BrownianNoise/VLBrownianNoiseAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Noise/VLNoiseNode.hpp"

// The Brownian noise (-6 dB per octave) node: sounds from construction at its amplitude until stopped. Control thread.
class VLBrownianNoise : public VLNoiseNode<VLBrownianNoise, VLBrownianNoiseAudioUnit> {
public:
    static constexpr const char* kClassName = "VLBrownianNoise";

    // Generator "bron" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of `amplitude`, its unit attached to the shared engine.
    static std::shared_ptr<VLBrownianNoise> create(double amplitude);

private:
    friend VLNoiseNode;
    using VLNoiseNode::VLNoiseNode;
};
