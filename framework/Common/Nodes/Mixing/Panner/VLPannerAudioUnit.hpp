#pragma once

#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The panner's unit: the tree of the panner's table and the panner kernel.
using VLPannerAudioUnit = VLNodeAudioUnit<VLPannerParameters, createPannerDSP>;
