/*
 * Gives the filter synth units one shared set of named accessors for the common parameters, so a
 * concrete unit adds only its own values. The accessors exist whether or not the member's kernel
 * uses the parameter: filterKeyTracking, filterVelocity and the pitch envelope values have an
 * effect only where the member's flags compile them in.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

// The unit base of the filter synths: the named direct setters of the 25 common parameters
// (each held to its accepted range), over the polyphonic unit base. Any thread.
class VLFilterSynthAudioUnit : public VLPolyphonicAudioUnit {
    using A = VLFilterSynthParameters;

public:
    // Covers the common parameters not named below: 25 less the 18 listed leaves 7, from
    // attackDuration at address 0 to vibratoRate at 6. A new common parameter needs an entry here
    // as well as a row in the common table.
    VL_VOICE_COMMON_NAMES(VL_POLYPHONIC_UNIT_FAMILY_VALUE)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterCutoffFrequency, FilterCutoffFrequency)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterResonance, FilterResonance)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterAttackDuration, FilterAttackDuration)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterDecayDuration, FilterDecayDuration)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterSustainLevel, FilterSustainLevel)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterReleaseDuration, FilterReleaseDuration)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterEnvelopeStrength, FilterEnvelopeStrength)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterKeyTracking, FilterKeyTracking)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterVelocity, FilterVelocity)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterLFODepth, FilterLFODepth)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(filterLFORate, FilterLFORate)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(pitchADSRSemitones, PitchADSRSemitones)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(pitchAttackDuration, PitchAttackDuration)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(pitchDecayDuration, PitchDecayDuration)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(pitchSustainLevel, PitchSustainLevel)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(pitchReleaseDuration, PitchReleaseDuration)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(isMonophonic, IsMonophonic)
    VL_POLYPHONIC_UNIT_FAMILY_VALUE(isLegato, IsLegato)

protected:
    using VLPolyphonicAudioUnit::VLPolyphonicAudioUnit;
};
