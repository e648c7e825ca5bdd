#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedStringDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The plucked string unit: the tree of its table, set to 110 and 0.5 when built, over the plucked string kernel.
using VLPluckedStringAudioUnit = VLGeneratorAudioUnit<VLPluckedStringParameters, createPluckedStringDSP>;
