#pragma once

#include "framework/Common/Nodes/Filters/StringResonator/VLStringResonatorDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The string resonator unit: the tree of its table over the string resonator kernel.
using VLStringResonatorAudioUnit = VLNodeAudioUnit<VLStringResonatorParameters, createStringResonatorDSP>;
