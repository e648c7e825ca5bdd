#pragma once

#include "framework/Common/Nodes/Effects/Reverb/FlatFrequencyResponseReverb/VLFlatFrequencyResponseReverbDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The flat-frequency-response reverb's unit: the tree of its table over its kernel.
using VLFlatFrequencyResponseReverbAudioUnit = VLNodeAudioUnit<VLFlatFrequencyResponseReverbParameters, createFlatFrequencyResponseReverbDSP>;
