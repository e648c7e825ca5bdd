#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/TubularBells/VLTubularBellsAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentNode.hpp"

#include <memory>

// The tubular bells node: silent until triggered; each trigger starts the unit and plays a note with
// the node's frequency and amplitude. Control thread.
class VLTubularBells : public VLInstrumentNode<VLTubularBells, VLTubularBellsAudioUnit, VLInstrumentNodeForm::earlier> {
public:
    static constexpr const char* kClassName = "VLTubularBells";

    // Generator "tbel" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of these values, its unit attached to the shared engine.
    static std::shared_ptr<VLTubularBells> create(double frequency = 110.0, double amplitude = 0.5);

private:
    friend VLInstrumentNode;
    using VLInstrumentNode::VLInstrumentNode;
};
