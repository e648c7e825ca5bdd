#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTractDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The vocal tract unit: the tree of its table, set to 160, 0.5, 1, 0.6 and 0 when built, over the vocal tract kernel.
using VLVocalTractAudioUnit = VLGeneratorAudioUnit<VLVocalTractParameters, createVocalTractDSP>;
