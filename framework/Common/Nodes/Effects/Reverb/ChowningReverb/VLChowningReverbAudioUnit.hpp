#pragma once

#include "framework/Common/Nodes/Effects/Reverb/ChowningReverb/VLChowningReverbDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Chowning reverb's unit: an empty tree over its kernel.
using VLChowningReverbAudioUnit = VLNodeAudioUnit<VLChowningReverbParameters, createChowningReverbDSP>;
