#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDripDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The drip unit: the tree of its table, set to 10, 0.2, 0, 450, 600, 750 and 0.3 when built, over the drip kernel.
using VLDripAudioUnit = VLGeneratorAudioUnit<VLDripParameters, createDripDSP>;
