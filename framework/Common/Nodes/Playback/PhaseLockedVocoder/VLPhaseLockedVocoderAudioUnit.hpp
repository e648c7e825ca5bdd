#pragma once

#include "framework/Common/Nodes/Playback/PhaseLockedVocoder/VLPhaseLockedVocoderDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The phase-locked vocoder's unit: the tree of its table, set to 0, 0 and 1 when built (silent
// until an amplitude is set), over the vocoder kernel; its table arrives through
// `setupAudioFileTable`.
using VLPhaseLockedVocoderAudioUnit =
    VLGeneratorAudioUnit<VLPhaseLockedVocoderParameters, createPhaseLockedVocoderDSP>;
