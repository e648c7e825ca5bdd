#pragma once

#include "framework/Common/Nodes/Generators/Oscillators/FMOscillator/VLFMOscillatorDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The FM oscillator's unit: the tree of its table, set to 440, 1, 1, 1 and 1 when built, over
// the FM kernel; its table arrives through `setupWaveform` and `setWaveformValue`.
using VLFMOscillatorAudioUnit = VLGeneratorAudioUnit<VLFMOscillatorParameters, createFMOscillatorDSP>;
