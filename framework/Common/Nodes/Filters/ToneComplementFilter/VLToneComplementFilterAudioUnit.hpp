#pragma once

#include "framework/Common/Nodes/Filters/ToneComplementFilter/VLToneComplementFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The tone-complement filter unit: the tree of its table over the tone-complement filter kernel.
using VLToneComplementFilterAudioUnit = VLNodeAudioUnit<VLToneComplementFilterParameters, createToneComplementFilterDSP>;
