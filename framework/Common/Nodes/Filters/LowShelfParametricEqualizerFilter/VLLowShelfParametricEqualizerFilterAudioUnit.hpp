#pragma once

#include "framework/Common/Nodes/Filters/LowShelfParametricEqualizerFilter/VLLowShelfParametricEqualizerFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The low-shelf equaliser unit: the tree of its table over the low-shelf equaliser kernel.
using VLLowShelfParametricEqualizerFilterAudioUnit = VLNodeAudioUnit<VLLowShelfParametricEqualizerFilterParameters, createLowShelfParametricEqualizerFilterDSP>;
