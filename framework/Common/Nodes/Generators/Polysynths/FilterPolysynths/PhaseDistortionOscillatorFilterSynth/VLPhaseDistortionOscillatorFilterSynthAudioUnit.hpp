#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The unit of VLPhaseDistortionOscillatorFilterSynth: the 25 common filter-synth parameters and the member's own.
class VLPhaseDistortionOscillatorFilterSynthAudioUnit final : public VLPolyphonicInstrumentUnit<VLPhaseDistortionOscillatorFilterSynthDSPKernel> {
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
