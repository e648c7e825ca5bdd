#pragma once

#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The stereo field limiter's unit: the tree of the limiter's table and the limiter kernel.
using VLStereoFieldLimiterAudioUnit = VLNodeAudioUnit<VLStereoFieldLimiterParameters, createStereoFieldLimiterDSP>;
