#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLBankAudioUnit.hpp"

// The FM oscillator bank's unit: the eight common parameters and the three FM values; one table.
class VLFMOscillatorBankAudioUnit final : public VLPolyphonicInstrumentUnit<VLFMOscillatorBankDSPKernel, VLBankAudioUnit> {
public:
    VL_POLYPHONIC_UNIT_VALUE(carrierMultiplier, CarrierMultiplier, VLFMOscillatorBankMember::carrierMultiplier)
    VL_POLYPHONIC_UNIT_VALUE(modulatingMultiplier, ModulatingMultiplier, VLFMOscillatorBankMember::modulatingMultiplier)
    VL_POLYPHONIC_UNIT_VALUE(modulationIndex, ModulationIndex, VLFMOscillatorBankMember::modulationIndex)

private:
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
