#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_PWM_OSCILLATOR_FILTER_SYNTH_VALUES(X) \
    X(pulseWidth, VLPWMOscillatorFilterSynthMember, 0.5) \
    VL_FILTER_SYNTH_COMMON_VALUES(X) \
    X(filterKeyTracking, VLFilterSynthParameters, 0.0) \
    X(filterVelocity, VLFilterSynthParameters, 0.0) \
    VL_FILTER_SYNTH_LFO_VALUES(X) \
    X(pitchADSRSemitones, VLFilterSynthParameters, 0.0) \
    X(pitchAttackDuration, VLFilterSynthParameters, 0.1) \
    X(pitchDecayDuration, VLFilterSynthParameters, 0.1) \
    X(pitchSustainLevel, VLFilterSynthParameters, 0.0) \
    X(pitchReleaseDuration, VLFilterSynthParameters, 0.1)
VL_POLYPHONIC_PARAMETERS(VLPWMOscillatorFilterSynthParameters, VL_PWM_OSCILLATOR_FILTER_SYNTH_VALUES)

// The pulse-width filter synth node: band-limited pulse voices through the ladder filter, with key
// tracking, filter velocity and a pitch envelope. One voice per
// note number. Control thread, notes from any thread.
class VLPWMOscillatorFilterSynth final : public VLFilterSynthProperties<VLPolyphonicInstrumentNode<VLPWMOscillatorFilterSynth, VLPWMOscillatorFilterSynthAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLPWMOscillatorFilterSynth";
    static constexpr const char* kUnitClassName = "VLPWMOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser =
        "init(pulseWidth:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:filterCutoffFrequency:filterResonance:filterAttackDuration:filterDecayDuration:filterSustainLevel:filterReleaseDuration:filterEnvelopeStrength:filterKeyTracking:filterVelocity:filterLFODepth:filterLFORate:)";
    VL_POLYPHONIC_NODE_VALUES(VLPWMOscillatorFilterSynthParameters, VL_PWM_OSCILLATOR_FILTER_SYNTH_VALUES)

    // Instrument "pwmb" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth with `values` (each property not named at its argument-less value).
    static std::shared_ptr<VLPWMOscillatorFilterSynth> create(Parameters values = {});

    VL_POLYPHONIC_PROPERTY(pulseWidth, PulseWidth, VLPWMOscillatorFilterSynthMember::pulseWidth)
    VL_FILTER_SYNTH_KEY_TRACKING_PROPERTY
    VL_FILTER_SYNTH_VELOCITY_PROPERTY
    VL_FILTER_SYNTH_PITCH_ENVELOPE_PROPERTIES

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
