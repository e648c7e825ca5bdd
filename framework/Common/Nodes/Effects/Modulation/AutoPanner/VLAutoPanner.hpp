#pragma once

#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPannerAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/Modulation/VLTableModulationNode.hpp"

#include <memory>

// The auto-panner node: moves a stereo signal between left and right as the wave table read
// at `frequency` hertz swings the pan position, scaled by `depth` (a table of values between 0
// and 1 swings it between -depth and +depth). The node keeps the table given at construction;
// it reaches the kernel in the instantiation's completion and the oscillator at the unit's
// next allocation of render resources. Changes glide over `rampDuration`. Control thread.
class VLAutoPanner : public VLTableModulationNode<VLAutoPanner, VLAutoPannerAudioUnit> {
public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:frequency:depth:waveform:)";
    static constexpr const char* kClassName = "VLAutoPanner";

    // Effect "apan" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // An auto-panner fed by `input` when given, over `waveform` (no table: the input passes through).
    static std::shared_ptr<VLAutoPanner> create(const std::shared_ptr<VLOutput>& input, double frequency,
                                                double depth, const std::shared_ptr<VLTable>& waveform);

    // The table given at construction.
    const std::shared_ptr<VLTable>& waveform() const noexcept { return waveform_; }

private:
    friend class VLEffectNode<VLAutoPanner, VLAutoPannerAudioUnit>;
    using VLTableModulationNode::VLTableModulationNode;

    std::shared_ptr<VLTable> waveform_;
};
