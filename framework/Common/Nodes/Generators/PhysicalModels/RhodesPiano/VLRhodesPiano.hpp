#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/RhodesPiano/VLRhodesPianoAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentNode.hpp"

#include <memory>

// The electric piano node: silent until triggered; each trigger starts the unit and plays a note with
// the node's frequency and amplitude. Control thread.
class VLRhodesPiano : public VLInstrumentNode<VLRhodesPiano, VLRhodesPianoAudioUnit, VLInstrumentNodeForm::earlier> {
public:
    static constexpr const char* kClassName = "VLRhodesPiano";

    // Generator "rhod" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of these values, its unit attached to the shared engine.
    static std::shared_ptr<VLRhodesPiano> create(double frequency = 110.0, double amplitude = 0.5);

private:
    friend VLInstrumentNode;
    using VLInstrumentNode::VLInstrumentNode;
};
