#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The pulse-width filter synth node: band-limited pulse voices through the ladder filter, with key
// tracking, filter velocity and a pitch envelope. One voice per
// note number. Control thread, notes from any thread.
class VLPWMOscillatorFilterSynth final : public VLFilterSynthProperties<VLPolyphonicInstrumentNode<VLPWMOscillatorFilterSynth, VLPWMOscillatorFilterSynthAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLPWMOscillatorFilterSynth";
    static constexpr const char* kUnitClassName = "VLPWMOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser =
        "init(pulseWidth:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:filterCutoffFrequency:filterResonance:filterAttackDuration:filterDecayDuration:filterSustainLevel:filterReleaseDuration:filterEnvelopeStrength:filterKeyTracking:filterVelocity:filterLFODepth:filterLFORate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {
        {VLPWMOscillatorFilterSynthMember::pulseWidth, 0.5}, {VLFilterSynthParameters::attackDuration, 0.1}, {VLFilterSynthParameters::decayDuration, 0.1}, {VLFilterSynthParameters::sustainLevel, 1.0}, {VLFilterSynthParameters::releaseDuration, 0.1}, {VLFilterSynthParameters::pitchBend, 0.0}, {VLFilterSynthParameters::vibratoDepth, 0.0}, {VLFilterSynthParameters::vibratoRate, 0.0}, {VLFilterSynthParameters::filterCutoffFrequency, 22050.0}, {VLFilterSynthParameters::filterResonance, 0.0}, {VLFilterSynthParameters::filterAttackDuration, 0.1}, {VLFilterSynthParameters::filterDecayDuration, 0.1}, {VLFilterSynthParameters::filterSustainLevel, 1.0}, {VLFilterSynthParameters::filterReleaseDuration, 1.0}, {VLFilterSynthParameters::filterEnvelopeStrength, 0.0}, {VLFilterSynthParameters::filterKeyTracking, 0.0}, {VLFilterSynthParameters::filterVelocity, 0.0}, {VLFilterSynthParameters::filterLFODepth, 0.0}, {VLFilterSynthParameters::filterLFORate, 0.0}, {VLFilterSynthParameters::pitchADSRSemitones, 0.0}, {VLFilterSynthParameters::pitchAttackDuration, 0.1}, {VLFilterSynthParameters::pitchDecayDuration, 0.1}, {VLFilterSynthParameters::pitchSustainLevel, 0.0}, {VLFilterSynthParameters::pitchReleaseDuration, 0.1}};

    // Instrument "pwmb" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth with `values` in the order of `kProperties` (the rest at their defaults).
    static std::shared_ptr<VLPWMOscillatorFilterSynth> create(std::initializer_list<double> values = {});

    VL_POLYPHONIC_PROPERTY(pulseWidth, PulseWidth, VLPWMOscillatorFilterSynthMember::pulseWidth)
    VL_FILTER_SYNTH_KEY_TRACKING_PROPERTY
    VL_FILTER_SYNTH_VELOCITY_PROPERTY
    VL_FILTER_SYNTH_PITCH_ENVELOPE_PROPERTIES

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
