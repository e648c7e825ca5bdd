#pragma once

#include "framework/core/VLModulatedDelayDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The flanger's unit: the tree of the flanger's table over the flanger kernel.
using VLFlangerAudioUnit = VLNodeAudioUnit<VLFlangerParameters, createFlangerDSP>;
