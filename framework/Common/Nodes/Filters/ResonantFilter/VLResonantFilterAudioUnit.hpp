#pragma once

#include "framework/Common/Nodes/Filters/ResonantFilter/VLResonantFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The resonant filter unit: the tree of its table over the resonant filter kernel.
using VLResonantFilterAudioUnit = VLNodeAudioUnit<VLResonantFilterParameters, createResonantFilterDSP>;
