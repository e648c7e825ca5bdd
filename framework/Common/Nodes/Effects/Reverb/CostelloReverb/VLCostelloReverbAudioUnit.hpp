#pragma once

#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverbDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Costello reverb's unit: the tree of its table over the Costello reverb kernel.
using VLCostelloReverbAudioUnit = VLNodeAudioUnit<VLCostelloReverbParameters, createCostelloReverbDSP>;
