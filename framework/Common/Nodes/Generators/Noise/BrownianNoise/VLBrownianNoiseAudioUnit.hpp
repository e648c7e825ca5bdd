#pragma once

#include "framework/Common/Nodes/Generators/Noise/BrownianNoise/VLBrownianNoiseDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The brownian noise unit: the one-row tree "amplitude", set to 1 when built, over the brownian noise kernel.
using VLBrownianNoiseAudioUnit = VLGeneratorAudioUnit<VLNoiseParameters, createBrownianNoiseDSP>;
