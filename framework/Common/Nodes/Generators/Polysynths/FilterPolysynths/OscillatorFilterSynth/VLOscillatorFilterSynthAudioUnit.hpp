#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/VLOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthAudioUnit.hpp"

// The unit of VLOscillatorFilterSynth: the 25 common filter-synth parameters and the member's own.
class VLOscillatorFilterSynthAudioUnit final : public VLPolyphonicInstrumentUnit<VLOscillatorFilterSynthDSPKernel, VLFilterSynthAudioUnit> {
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
