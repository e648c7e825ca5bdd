#pragma once

#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusherDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The bit crusher's unit: the tree of the bit crusher's table over its kernel.
using VLBitCrusherAudioUnit = VLNodeAudioUnit<VLBitCrusherParameters, createBitCrusherDSP>;
