#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/OscillatorBank/VLOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLBankAudioUnit.hpp"

// The wave-table oscillator bank's unit: the eight common parameters; one table; `reset` silences every voice.
class VLOscillatorBankAudioUnit final : public VLPolyphonicInstrumentUnit<VLOscillatorBankDSPKernel, VLBankAudioUnit> {
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
