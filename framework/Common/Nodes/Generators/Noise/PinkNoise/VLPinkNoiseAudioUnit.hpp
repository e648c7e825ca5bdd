#pragma once

#include "framework/Common/Nodes/Generators/Noise/PinkNoise/VLPinkNoiseDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The pink noise unit: the one-row tree "amplitude", set to 1 when built, over the pink noise kernel.
using VLPinkNoiseAudioUnit = VLGeneratorAudioUnit<VLNoiseParameters, createPinkNoiseDSP>;
