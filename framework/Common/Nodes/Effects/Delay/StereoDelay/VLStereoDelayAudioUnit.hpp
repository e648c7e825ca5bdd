#pragma once

#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelayDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The stereo delay's unit: the tree of the stereo delay's table over its kernel.
using VLStereoDelayAudioUnit = VLNodeAudioUnit<VLStereoDelayParameters, createStereoDelayDSP>;
