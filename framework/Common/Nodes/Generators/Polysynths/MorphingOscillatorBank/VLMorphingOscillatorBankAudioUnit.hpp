#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLBankAudioUnit.hpp"

// The morphing oscillator bank's unit: the eight common parameters and `index`; four numbered tables of one
// length; set up from its construction; `reset` silences every voice.
class VLMorphingOscillatorBankAudioUnit final : public VLPolyphonicInstrumentUnit<VLMorphingOscillatorBankDSPKernel, VLBankAudioUnit> {
public:
    VL_POLYPHONIC_UNIT_VALUE(index, Index, VLMorphingOscillatorBankMember::index)

private:
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
