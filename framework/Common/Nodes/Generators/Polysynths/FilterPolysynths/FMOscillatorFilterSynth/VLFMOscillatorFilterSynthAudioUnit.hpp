#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The unit of VLFMOscillatorFilterSynth: the 25 common filter-synth parameters and the member's own.
class VLFMOscillatorFilterSynthAudioUnit final : public VLPolyphonicInstrumentUnit<VLFMOscillatorFilterSynthDSPKernel> {
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
