#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/Clarinet/VLClarinetAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentNode.hpp"

#include <memory>

// The clarinet node: silent until triggered; each trigger starts the unit and plays a note with
// the node's frequency and amplitude. Control thread.
class VLClarinet : public VLInstrumentNode<VLClarinet, VLClarinetAudioUnit, VLInstrumentNodeForm::current> {
public:
    static constexpr const char* kClassName = "VLClarinet";

    // Generator "clar" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of these values, its unit attached to the shared engine.
    static std::shared_ptr<VLClarinet> create(double frequency = 110.0, double amplitude = 0.5);

private:
    friend VLInstrumentNode;
    using VLInstrumentNode::VLInstrumentNode;
};
