#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"

#include <memory>

// A node property of a polyphonic instrument: its getter, its setter (the property rule)
// and its tree parameter, over the unit parameter at `address`.
#define VL_POLYPHONIC_PROPERTY(name, Name, address)                                                     \
    double name() const noexcept { return this->value(address); }                                       \
    void set##Name(double v) { this->setValue(address, v); }                                            \
    const std::shared_ptr<AUParameter>& name##Parameter() const noexcept { return this->parameter(address); }
// The same for a value of the family whose addresses the class names `A`.
#define VL_POLYPHONIC_FAMILY_PROPERTY(name, Name) VL_POLYPHONIC_PROPERTY(name, Name, A::name)

// The seven properties every oscillator bank and filter synth node has, over `Base` (a
// polyphonic node form); both families give them the addresses 0 to 6.
template <class Base>
class VLBankProperties : public Base {
    using A = VLBankParameters;

public:
    VL_VOICE_COMMON_NAMES(VL_POLYPHONIC_FAMILY_PROPERTY)

protected:
    using Base::Base;
};

// The constructor values every bank and filter synth node takes after its own, as
// `X(name, Family, initial)` with their argument-less values (`VL_POLYPHONIC_NODE_VALUES`).
#define VL_VOICE_COMMON_VALUES(X, Family)                                                        \
    X(attackDuration, Family, 0.1) X(decayDuration, Family, 0.1) X(sustainLevel, Family, 1.0)    \
        X(releaseDuration, Family, 0.1) X(pitchBend, Family, 0.0) X(vibratoDepth, Family, 0.0)   \
            X(vibratoRate, Family, 0.0)
#define VL_BANK_COMMON_VALUES(X) VL_VOICE_COMMON_VALUES(X, VLBankParameters)

// The constructor values of every filter synth node after its own: the voice's, then the
// filter's, then (after any key-tracking and velocity values) the filter LFO's.
#define VL_FILTER_SYNTH_COMMON_VALUES(X)                                                                  \
    VL_VOICE_COMMON_VALUES(X, VLFilterSynthParameters)                                                    \
    X(filterCutoffFrequency, VLFilterSynthParameters, 22050.0) X(filterResonance, VLFilterSynthParameters, 0.0) \
        X(filterAttackDuration, VLFilterSynthParameters, 0.1) X(filterDecayDuration, VLFilterSynthParameters, 0.1) \
            X(filterSustainLevel, VLFilterSynthParameters, 1.0)                                           \
                X(filterReleaseDuration, VLFilterSynthParameters, 1.0)                                    \
                    X(filterEnvelopeStrength, VLFilterSynthParameters, 0.0)
#define VL_FILTER_SYNTH_LFO_VALUES(X) \
    X(filterLFODepth, VLFilterSynthParameters, 0.0) X(filterLFORate, VLFilterSynthParameters, 0.0)

// The properties a filter synth node may have beyond a member's own, over `Base`. Which of
// them a member's constructor takes, and which its voices hear, is the member's.
template <class Base>
class VLFilterSynthProperties : public VLBankProperties<Base> {
    using A = VLFilterSynthParameters;
    static_assert(int{A::vibratoRate} == int{VLBankParameters::vibratoRate} && int{A::attackDuration} == 0);

public:
    VL_POLYPHONIC_FAMILY_PROPERTY(filterCutoffFrequency, FilterCutoffFrequency)
    VL_POLYPHONIC_FAMILY_PROPERTY(filterResonance, FilterResonance)
    VL_POLYPHONIC_FAMILY_PROPERTY(filterAttackDuration, FilterAttackDuration)
    VL_POLYPHONIC_FAMILY_PROPERTY(filterDecayDuration, FilterDecayDuration)
    VL_POLYPHONIC_FAMILY_PROPERTY(filterSustainLevel, FilterSustainLevel)
    VL_POLYPHONIC_FAMILY_PROPERTY(filterReleaseDuration, FilterReleaseDuration)
    VL_POLYPHONIC_FAMILY_PROPERTY(filterEnvelopeStrength, FilterEnvelopeStrength)
    VL_POLYPHONIC_FAMILY_PROPERTY(filterLFODepth, FilterLFODepth)
    VL_POLYPHONIC_FAMILY_PROPERTY(filterLFORate, FilterLFORate)

protected:
    using VLBankProperties<Base>::VLBankProperties;
};

// Key tracking, filter velocity, the pitch envelope and the monophonic and legato values,
// for the members whose nodes have them.
#define VL_FILTER_SYNTH_KEY_TRACKING_PROPERTY \
    VL_POLYPHONIC_PROPERTY(filterKeyTracking, FilterKeyTracking, VLFilterSynthParameters::filterKeyTracking)
#define VL_FILTER_SYNTH_VELOCITY_PROPERTY \
    VL_POLYPHONIC_PROPERTY(filterVelocity, FilterVelocity, VLFilterSynthParameters::filterVelocity)
#define VL_FILTER_SYNTH_PITCH_ENVELOPE_PROPERTIES                                                                   \
    VL_POLYPHONIC_PROPERTY(pitchADSRSemitones, PitchADSRSemitones, VLFilterSynthParameters::pitchADSRSemitones)    \
    VL_POLYPHONIC_PROPERTY(pitchAttackDuration, PitchAttackDuration, VLFilterSynthParameters::pitchAttackDuration) \
    VL_POLYPHONIC_PROPERTY(pitchDecayDuration, PitchDecayDuration, VLFilterSynthParameters::pitchDecayDuration)    \
    VL_POLYPHONIC_PROPERTY(pitchSustainLevel, PitchSustainLevel, VLFilterSynthParameters::pitchSustainLevel)       \
    VL_POLYPHONIC_PROPERTY(pitchReleaseDuration, PitchReleaseDuration, VLFilterSynthParameters::pitchReleaseDuration)
#define VL_FILTER_SYNTH_PLAY_MODE_PROPERTIES                                                \
    VL_POLYPHONIC_PROPERTY(isMonophonic, IsMonophonic, VLFilterSynthParameters::isMonophonic) \
    VL_POLYPHONIC_PROPERTY(isLegato, IsLegato, VLFilterSynthParameters::isLegato)
