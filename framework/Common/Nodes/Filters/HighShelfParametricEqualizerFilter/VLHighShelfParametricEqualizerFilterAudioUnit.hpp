#pragma once

#include "framework/Common/Nodes/Filters/HighShelfParametricEqualizerFilter/VLHighShelfParametricEqualizerFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The high-shelf equaliser unit: the tree of its table over the high-shelf equaliser kernel.
using VLHighShelfParametricEqualizerFilterAudioUnit = VLNodeAudioUnit<VLHighShelfParametricEqualizerFilterParameters, createHighShelfParametricEqualizerFilterDSP>;
