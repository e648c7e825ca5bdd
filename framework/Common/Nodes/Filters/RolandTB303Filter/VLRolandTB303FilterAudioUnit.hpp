#pragma once

#include "framework/Common/Nodes/Filters/RolandTB303Filter/VLRolandTB303FilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The TB-303 filter unit: the tree of its table over the TB-303 filter kernel.
using VLRolandTB303FilterAudioUnit = VLNodeAudioUnit<VLRolandTB303FilterParameters, createRolandTB303FilterDSP>;
