#pragma once

#include "framework/Common/Nodes/Effects/PitchShifter/VLPitchShifterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The pitch shifter's unit: the tree of the pitch shifter's table over its kernel.
using VLPitchShifterAudioUnit = VLNodeAudioUnit<VLPitchShifterParameters, createPitchShifterDSP>;
