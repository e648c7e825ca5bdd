#pragma once

#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortionDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The tanh distortion's unit: the tree of its table over the tanh distortion kernel.
using VLTanhDistortionAudioUnit = VLNodeAudioUnit<VLTanhDistortionParameters, createTanhDistortionDSP>;
