#pragma once

#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelayDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The variable delay's unit: the tree of the variable delay's table over its kernel.
using VLVariableDelayAudioUnit = VLNodeAudioUnit<VLVariableDelayParameters, createVariableDelayDSP>;
