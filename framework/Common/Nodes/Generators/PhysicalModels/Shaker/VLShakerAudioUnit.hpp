#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShakerDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The shaker's unit: "Type" (0 to 22) and "amplitude" (0 to 10), set to 0 and 0.5 when built,
// over the shaker kernel, which also takes note-on events. It keeps mirror fields of the values
// its node sends, which nothing reads.
class VLShakerAudioUnit final : public VLGeneratorAudioUnit<VLShakerParameters, createShakerDSP> {
public:
    // Written by the node. Control thread.
    double type = 0.0;
    double amplitude = 1.0;

private:
    friend class AUAudioUnit;
    using VLGeneratorAudioUnit::VLGeneratorAudioUnit;
};
