#pragma once

#include "framework/Common/Nodes/Generators/Noise/PinkNoise/VLPinkNoiseAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Noise/VLNoiseNode.hpp"

// The pink noise (-3 dB per octave) node: sounds from construction at its amplitude until stopped. Control thread.
class VLPinkNoise : public VLNoiseNode<VLPinkNoise, VLPinkNoiseAudioUnit> {
public:
    static constexpr const char* kClassName = "VLPinkNoise";

    // Generator "pink" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of `amplitude`, its unit attached to the shared engine.
    static std::shared_ptr<VLPinkNoise> create(double amplitude);

private:
    friend VLNoiseNode;
    using VLNoiseNode::VLNoiseNode;
};
