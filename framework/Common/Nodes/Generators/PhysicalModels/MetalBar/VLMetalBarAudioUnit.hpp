#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/MetalBar/VLMetalBarDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The metal bar unit: the tree of its table, set to 1, 1, 3, 0.25, 0.2, 500 and 0.05 when built,
// over the metal bar kernel, with mirror fields of those values that nothing reads.
class VLMetalBarAudioUnit final : public VLGeneratorAudioUnit<VLMetalBarParameters, createMetalBarDSP> {
public:
    // Control thread.
    double leftBoundaryCondition = 1.0;
    double rightBoundaryCondition = 1.0;
    double decayDuration = 3.0;
    double scanSpeed = 0.25;
    double position = 0.2;
    double strikeVelocity = 500.0;
    double strikeWidth = 0.05;

private:
    friend class AUAudioUnit;
    using VLGeneratorAudioUnit::VLGeneratorAudioUnit;
};
