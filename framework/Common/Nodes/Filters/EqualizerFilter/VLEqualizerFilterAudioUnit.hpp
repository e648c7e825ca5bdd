#pragma once

#include "framework/Common/Nodes/Filters/EqualizerFilter/VLEqualizerFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The band equaliser unit: the tree of its table over the band equaliser kernel.
using VLEqualizerFilterAudioUnit = VLNodeAudioUnit<VLEqualizerFilterParameters, createEqualizerFilterDSP>;
