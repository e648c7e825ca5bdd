#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/TubularBells/VLTubularBellsDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentAudioUnit.hpp"

// The tubular bells unit: "frequency" (0 to 20000 Hz) and "amplitude" (0 to 10), set to 110 and 0.5
// when built, over the tubular bells kernel.
using VLTubularBellsAudioUnit = VLInstrumentAudioUnit<VLTubularBellsParameters, createTubularBellsDSP, 110>;
