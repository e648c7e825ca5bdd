#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLBankAudioUnit.hpp"

// The phase-distortion oscillator bank's unit: the eight common parameters and `phaseDistortion`; one table.
class VLPhaseDistortionOscillatorBankAudioUnit final : public VLPolyphonicInstrumentUnit<VLPhaseDistortionOscillatorBankDSPKernel, VLBankAudioUnit> {
public:
    VL_POLYPHONIC_UNIT_VALUE(phaseDistortion, PhaseDistortion, VLPhaseDistortionOscillatorBankMember::phaseDistortion)

private:
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
