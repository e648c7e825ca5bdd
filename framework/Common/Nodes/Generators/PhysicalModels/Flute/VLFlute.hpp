#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFluteAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentNode.hpp"

#include <memory>

// The flute node: silent until triggered; each trigger starts the unit and plays a note with
// the node's frequency and amplitude. Control thread.
class VLFlute : public VLInstrumentNode<VLFlute, VLFluteAudioUnit, VLInstrumentNodeForm::current> {
public:
    static constexpr const char* kClassName = "VLFlute";

    // Generator "flut" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of these values, its unit attached to the shared engine.
    static std::shared_ptr<VLFlute> create(double frequency = 110.0, double amplitude = 0.5);

private:
    friend VLInstrumentNode;
    using VLInstrumentNode::VLInstrumentNode;
};
