#pragma once

#include "framework/Common/Nodes/Filters/ThreePoleLowpassFilter/VLThreePoleLowpassFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The three-pole low-pass filter unit: the tree of its table over the three-pole low-pass filter kernel.
using VLThreePoleLowpassFilterAudioUnit = VLNodeAudioUnit<VLThreePoleLowpassFilterParameters, createThreePoleLowpassFilterDSP>;
