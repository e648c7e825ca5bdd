#pragma once

#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremoloAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/Modulation/VLTableModulationNode.hpp"

#include <memory>

// The tremolo node: every channel times 1 - (the wave table read at `frequency` hertz, scaled
// by `depth`); with a table of values between 0 and 1 the gain lies between 1 - depth and 1.
// The table given at construction reaches the kernel in the instantiation's completion (the
// node does not keep it) and the oscillator at the unit's next allocation of render resources.
// Values are handed on unclamped. Changes glide over `rampDuration`. Control thread.
class VLTremolo : public VLTableModulationNode<VLTremolo, VLTremoloAudioUnit> {
    using Row = VLTremoloParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:frequency:depth:waveform:)";
    static constexpr const char* kClassName = "VLTremolo";

    // Effect "trem" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultDepth = defaultValue(Row::depth);
    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> depthRange = range(Row::depth);

    // A tremolo fed by `input` when given, over `waveform` (no table: the input passes through).
    static std::shared_ptr<VLTremolo> create(const std::shared_ptr<VLOutput>& input, double frequency, double depth,
                                             const std::shared_ptr<VLTable>& waveform);

private:
    friend class VLEffectNode<VLTremolo, VLTremoloAudioUnit>;
    using VLTableModulationNode::VLTableModulationNode;
};
