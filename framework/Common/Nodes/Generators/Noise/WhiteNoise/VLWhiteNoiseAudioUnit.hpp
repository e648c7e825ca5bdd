#pragma once

#include "framework/Common/Nodes/Generators/Noise/WhiteNoise/VLWhiteNoiseDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The white noise unit: the one-row tree "amplitude", set to 1 when built, over the white noise kernel.
using VLWhiteNoiseAudioUnit = VLGeneratorAudioUnit<VLNoiseParameters, createWhiteNoiseDSP>;
