#pragma once

#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPannerDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The auto-panner's unit: the tree of the auto-panner's table over its kernel.
using VLAutoPannerAudioUnit = VLNodeAudioUnit<VLAutoPannerParameters, createAutoPannerDSP>;
