#pragma once

#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremoloDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The tremolo's unit: the tree of the tremolo's table over the tremolo kernel.
using VLTremoloAudioUnit = VLNodeAudioUnit<VLTremoloParameters, createTremoloDSP>;
