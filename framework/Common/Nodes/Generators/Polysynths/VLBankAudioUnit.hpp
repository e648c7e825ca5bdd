#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The unit base of the oscillator banks: the named direct setters of the eight common
// parameters (each held to its setter range), over the polyphonic unit base. Any thread.
class VLBankAudioUnit : public VLPolyphonicAudioUnit {
    using A = VLBankParameters;

public:
    VL_VOICE_COMMON_NAMES(VL_POLYPHONIC_UNIT_FAMILY_VALUE)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(detuningOffset, DetuningOffset)

protected:
    using VLPolyphonicAudioUnit::VLPolyphonicAudioUnit;
};
