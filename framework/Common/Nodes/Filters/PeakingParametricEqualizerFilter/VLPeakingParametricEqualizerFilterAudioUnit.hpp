#pragma once

#include "framework/Common/Nodes/Filters/PeakingParametricEqualizerFilter/VLPeakingParametricEqualizerFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The peaking equaliser unit: the tree of its table over the peaking equaliser kernel.
using VLPeakingParametricEqualizerFilterAudioUnit = VLNodeAudioUnit<VLPeakingParametricEqualizerFilterParameters, createPeakingParametricEqualizerFilterDSP>;
