#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The unit base of the oscillator banks: the named direct setters of the eight common
// parameters (each held to its setter range), over the polyphonic unit base. Any thread.
class VLBankAudioUnit : public VLPolyphonicAudioUnit {
    using A = VLBankParameters;

public:
    VL_POLYPHONIC_UNIT_VALUE(attackDuration, AttackDuration, A::attackDuration)
    VL_POLYPHONIC_UNIT_VALUE(decayDuration, DecayDuration, A::decayDuration)
    VL_POLYPHONIC_UNIT_VALUE(sustainLevel, SustainLevel, A::sustainLevel)
    VL_POLYPHONIC_UNIT_VALUE(releaseDuration, ReleaseDuration, A::releaseDuration)
    VL_POLYPHONIC_UNIT_VALUE(pitchBend, PitchBend, A::pitchBend)
    VL_POLYPHONIC_UNIT_VALUE(vibratoDepth, VibratoDepth, A::vibratoDepth)
    VL_POLYPHONIC_UNIT_VALUE(vibratoRate, VibratoRate, A::vibratoRate)
    VL_POLYPHONIC_UNIT_VALUE(detuningOffset, DetuningOffset, A::detuningOffset)

protected:
    using VLPolyphonicAudioUnit::VLPolyphonicAudioUnit;
};
