#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLBankAudioUnit.hpp"

// The pulse-width oscillator bank's unit: the eight common parameters and `pulseWidth`.
class VLPWMOscillatorBankAudioUnit final : public VLPolyphonicInstrumentUnit<VLPWMOscillatorBankDSPKernel, VLBankAudioUnit> {
public:
    VL_POLYPHONIC_UNIT_VALUE(pulseWidth, PulseWidth, VLPWMOscillatorBankMember::pulseWidth)

private:
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
