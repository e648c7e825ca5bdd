#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The unit of VLMorphingOscillatorFilterSynth: the 25 common filter-synth parameters and the member's own.
class VLMorphingOscillatorFilterSynthAudioUnit final : public VLPolyphonicInstrumentUnit<VLMorphingOscillatorFilterSynthDSPKernel> {
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
