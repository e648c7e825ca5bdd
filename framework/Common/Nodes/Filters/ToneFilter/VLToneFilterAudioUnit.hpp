#pragma once

#include "framework/Common/Nodes/Filters/ToneFilter/VLToneFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The tone filter unit: the tree of its table over the tone filter kernel.
using VLToneFilterAudioUnit = VLNodeAudioUnit<VLToneFilterParameters, createToneFilterDSP>;
