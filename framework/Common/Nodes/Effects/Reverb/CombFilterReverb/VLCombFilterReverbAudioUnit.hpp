#pragma once

#include "framework/Common/Nodes/Effects/Reverb/CombFilterReverb/VLCombFilterReverbDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The comb-filter reverb's unit: the tree of its table over its kernel.
using VLCombFilterReverbAudioUnit = VLNodeAudioUnit<VLCombFilterReverbParameters, createCombFilterReverbDSP>;
