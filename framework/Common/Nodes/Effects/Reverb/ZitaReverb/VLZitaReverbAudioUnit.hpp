#pragma once

#include "framework/Common/Nodes/Effects/Reverb/ZitaReverb/VLZitaReverbDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Zita reverb's unit: the tree of its table over its kernel.
using VLZitaReverbAudioUnit = VLNodeAudioUnit<VLZitaReverbParameters, createZitaReverbDSP>;
