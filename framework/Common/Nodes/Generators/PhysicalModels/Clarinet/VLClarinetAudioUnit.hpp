#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/Clarinet/VLClarinetDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The clarinet unit: "frequency" (0 to 20000 Hz) and "amplitude" (0 to 10), set to 440 and 1
// when built, over the clarinet kernel.
using VLClarinetAudioUnit = VLGeneratorAudioUnit<VLClarinetParameters, createClarinetDSP>;
