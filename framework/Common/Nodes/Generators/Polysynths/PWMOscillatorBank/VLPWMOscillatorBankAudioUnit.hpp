#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The pulse-width oscillator bank's unit: the eight common parameters and `pulseWidth`.
class VLPWMOscillatorBankAudioUnit final : public VLPolyphonicInstrumentUnit<VLPWMOscillatorBankDSPKernel> {
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
