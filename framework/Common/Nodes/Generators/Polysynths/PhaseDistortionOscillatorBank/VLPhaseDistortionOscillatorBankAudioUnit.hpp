#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The phase-distortion oscillator bank's unit: the eight common parameters and `phaseDistortion`; one table.
class VLPhaseDistortionOscillatorBankAudioUnit final : public VLPolyphonicInstrumentUnit<VLPhaseDistortionOscillatorBankDSPKernel> {
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
