#pragma once

#include "framework/Common/Nodes/Generators/Oscillators/PhaseDistortionOscillator/VLPhaseDistortionOscillatorDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The phase-distortion oscillator's unit: the tree of its table, set to 440, 1, 0, 0 and 1 when
// built, over the phase-distortion kernel; its table arrives through `setupWaveform` and
// `setWaveformValue`.
using VLPhaseDistortionOscillatorAudioUnit =
    VLGeneratorAudioUnit<VLPhaseDistortionOscillatorParameters, createPhaseDistortionOscillatorDSP>;
