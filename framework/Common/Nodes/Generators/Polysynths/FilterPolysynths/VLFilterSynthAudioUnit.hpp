#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The unit base of the filter synths: the named direct setters of the 25 common parameters
// (each held to its accepted range), over the polyphonic unit base. Any thread.
class VLFilterSynthAudioUnit : public VLPolyphonicAudioUnit {
    using A = VLFilterSynthParameters;

public:
    VL_POLYPHONIC_UNIT_VALUE(attackDuration, AttackDuration, A::attackDuration)
    VL_POLYPHONIC_UNIT_VALUE(decayDuration, DecayDuration, A::decayDuration)
    VL_POLYPHONIC_UNIT_VALUE(sustainLevel, SustainLevel, A::sustainLevel)
    VL_POLYPHONIC_UNIT_VALUE(releaseDuration, ReleaseDuration, A::releaseDuration)
    VL_POLYPHONIC_UNIT_VALUE(pitchBend, PitchBend, A::pitchBend)
    VL_POLYPHONIC_UNIT_VALUE(vibratoDepth, VibratoDepth, A::vibratoDepth)
    VL_POLYPHONIC_UNIT_VALUE(vibratoRate, VibratoRate, A::vibratoRate)
    VL_POLYPHONIC_UNIT_VALUE(filterCutoffFrequency, FilterCutoffFrequency, A::filterCutoffFrequency)
    VL_POLYPHONIC_UNIT_VALUE(filterResonance, FilterResonance, A::filterResonance)
    VL_POLYPHONIC_UNIT_VALUE(filterAttackDuration, FilterAttackDuration, A::filterAttackDuration)
    VL_POLYPHONIC_UNIT_VALUE(filterDecayDuration, FilterDecayDuration, A::filterDecayDuration)
    VL_POLYPHONIC_UNIT_VALUE(filterSustainLevel, FilterSustainLevel, A::filterSustainLevel)
    VL_POLYPHONIC_UNIT_VALUE(filterReleaseDuration, FilterReleaseDuration, A::filterReleaseDuration)
    VL_POLYPHONIC_UNIT_VALUE(filterEnvelopeStrength, FilterEnvelopeStrength, A::filterEnvelopeStrength)
    VL_POLYPHONIC_UNIT_VALUE(filterKeyTracking, FilterKeyTracking, A::filterKeyTracking)
    VL_POLYPHONIC_UNIT_VALUE(filterVelocity, FilterVelocity, A::filterVelocity)
    VL_POLYPHONIC_UNIT_VALUE(filterLFODepth, FilterLFODepth, A::filterLFODepth)
    VL_POLYPHONIC_UNIT_VALUE(filterLFORate, FilterLFORate, A::filterLFORate)
    VL_POLYPHONIC_UNIT_VALUE(pitchADSRSemitones, PitchADSRSemitones, A::pitchADSRSemitones)
    VL_POLYPHONIC_UNIT_VALUE(pitchAttackDuration, PitchAttackDuration, A::pitchAttackDuration)
    VL_POLYPHONIC_UNIT_VALUE(pitchDecayDuration, PitchDecayDuration, A::pitchDecayDuration)
    VL_POLYPHONIC_UNIT_VALUE(pitchSustainLevel, PitchSustainLevel, A::pitchSustainLevel)
    VL_POLYPHONIC_UNIT_VALUE(pitchReleaseDuration, PitchReleaseDuration, A::pitchReleaseDuration)
    VL_POLYPHONIC_UNIT_VALUE(isMonophonic, IsMonophonic, A::isMonophonic)
    VL_POLYPHONIC_UNIT_VALUE(isLegato, IsLegato, A::isLegato)

protected:
    using VLPolyphonicAudioUnit::VLPolyphonicAudioUnit;
};
