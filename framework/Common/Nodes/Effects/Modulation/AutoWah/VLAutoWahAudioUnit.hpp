#pragma once

#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWahDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The auto-wah's unit: the tree of the auto-wah's table over its kernel.
using VLAutoWahAudioUnit = VLNodeAudioUnit<VLAutoWahParameters, createAutoWahDSP>;
