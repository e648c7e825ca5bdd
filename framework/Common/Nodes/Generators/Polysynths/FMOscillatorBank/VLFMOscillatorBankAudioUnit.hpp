#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The FM oscillator bank's unit: the eight common parameters and the three FM values; one table.
class VLFMOscillatorBankAudioUnit final : public VLPolyphonicInstrumentUnit<VLFMOscillatorBankDSPKernel> {
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
