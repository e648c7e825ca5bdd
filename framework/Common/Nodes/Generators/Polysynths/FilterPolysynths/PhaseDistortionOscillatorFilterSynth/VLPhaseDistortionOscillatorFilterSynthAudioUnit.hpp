/*
 * Joins the phase-distortion kernel to the filter-synth unit base and adds named access to the
 * distortion amount.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthAudioUnit.hpp"

// The unit of VLPhaseDistortionOscillatorFilterSynth: the 25 common filter-synth parameters and the member's own.
class VLPhaseDistortionOscillatorFilterSynthAudioUnit final : public VLPolyphonicInstrumentUnit<VLPhaseDistortionOscillatorFilterSynthDSPKernel, VLFilterSynthAudioUnit> {
public:
    // The row for this value gives 0 to 1 first but ends with -1 to 1, so negative amounts need to
    // be considered too.
    VL_POLYPHONIC_UNIT_VALUE(phaseDistortion, PhaseDistortion, VLPhaseDistortionOscillatorFilterSynthMember::phaseDistortion)

private:
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
