#pragma once

#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillatorDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

// The table oscillator's unit: the tree of its table, set to 440, 1, 0 and 1 when built, over
// the table oscillator kernel; its table arrives through `setupWaveform` and `setWaveformValue`.
using VLOscillatorAudioUnit = VLGeneratorAudioUnit<VLOscillatorParameters, createOscillatorDSP>;
