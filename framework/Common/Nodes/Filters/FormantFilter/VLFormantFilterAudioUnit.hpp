#pragma once

#include "framework/Common/Nodes/Filters/FormantFilter/VLFormantFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The formant filter unit: the tree of its table over the formant filter kernel.
using VLFormantFilterAudioUnit = VLNodeAudioUnit<VLFormantFilterParameters, createFormantFilterDSP>;
