#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/RhodesPiano/VLRhodesPianoDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentAudioUnit.hpp"

// The electric piano unit: "frequency" (0 to 20000 Hz) and "amplitude" (0 to 10), set to 440 and 0.5
// when built, over the electric piano kernel.
using VLRhodesPianoAudioUnit = VLInstrumentAudioUnit<VLRhodesPianoParameters, createRhodesPianoDSP, 440>;
