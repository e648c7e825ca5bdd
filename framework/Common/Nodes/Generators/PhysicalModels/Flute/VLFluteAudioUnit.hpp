#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFluteDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The flute unit: "frequency" (0 to 20000 Hz) and "amplitude" (0 to 10), set to 440 and 1
// when built, over the flute kernel.
using VLFluteAudioUnit = VLGeneratorAudioUnit<VLFluteParameters, createFluteDSP>;
