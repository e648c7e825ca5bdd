#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The morphing filter synth node: voices morphing across four wave tables of one length by `index`,
// into the ladder filter, with key tracking and a pitch envelope; its vibrato runs at twice
// `vibratoRate`. One voice per
// note number. Control thread, notes from any thread.
class VLMorphingOscillatorFilterSynth final : public VLFilterSynthProperties<VLMorphingInstrumentNode<VLMorphingOscillatorFilterSynth, VLMorphingOscillatorFilterSynthAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLMorphingOscillatorFilterSynth";
    static constexpr const char* kUnitClassName = "VLMorphingOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveformArray:index:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:filterCutoffFrequency:filterResonance:filterAttackDuration:filterDecayDuration:filterSustainLevel:filterReleaseDuration:filterEnvelopeStrength:filterKeyTracking:filterLFODepth:filterLFORate:pitchAttackDuration:pitchDecayDuration:pitchSustainLevel:pitchReleaseDuration:pitchADSRSemitones:isMonophonic:isLegato:)";
    static constexpr VLPolyphonicProperty kProperties[] = {
        {VLMorphingOscillatorFilterSynthMember::index, 0.0}, {VLFilterSynthParameters::attackDuration, 0.1}, {VLFilterSynthParameters::decayDuration, 0.1}, {VLFilterSynthParameters::sustainLevel, 1.0}, {VLFilterSynthParameters::releaseDuration, 0.1}, {VLFilterSynthParameters::pitchBend, 0.0}, {VLFilterSynthParameters::vibratoDepth, 0.0}, {VLFilterSynthParameters::vibratoRate, 0.0}, {VLFilterSynthParameters::filterCutoffFrequency, 22050.0}, {VLFilterSynthParameters::filterResonance, 0.0}, {VLFilterSynthParameters::filterAttackDuration, 0.1}, {VLFilterSynthParameters::filterDecayDuration, 0.1}, {VLFilterSynthParameters::filterSustainLevel, 1.0}, {VLFilterSynthParameters::filterReleaseDuration, 1.0}, {VLFilterSynthParameters::filterEnvelopeStrength, 0.0}, {VLFilterSynthParameters::filterKeyTracking, 0.0}, {VLFilterSynthParameters::filterLFODepth, 0.0}, {VLFilterSynthParameters::filterLFORate, 0.0}, {VLFilterSynthParameters::pitchAttackDuration, 0.001}, {VLFilterSynthParameters::pitchDecayDuration, 0.001}, {VLFilterSynthParameters::pitchSustainLevel, 0.0}, {VLFilterSynthParameters::pitchReleaseDuration, 0.01}, {VLFilterSynthParameters::pitchADSRSemitones, 0.0}, {VLFilterSynthParameters::isMonophonic, 0.0}, {VLFilterSynthParameters::isLegato, 0.0}};

    // Instrument "morb" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth over four tables of one length (triangle, square, sine, sawtooth by default) with
    // `values` in the order of `kProperties` (the rest at their defaults). Other tables are
    // logged and none reaches the unit (its voices stay silent).
    static std::shared_ptr<VLMorphingOscillatorFilterSynth> create();
    static std::shared_ptr<VLMorphingOscillatorFilterSynth> create(std::vector<std::shared_ptr<VLTable>> waveformArray,
                                                  std::initializer_list<double> values = {});

    VL_POLYPHONIC_PROPERTY(index, Index, VLMorphingOscillatorFilterSynthMember::index)
    VL_FILTER_SYNTH_KEY_TRACKING_PROPERTY
    VL_FILTER_SYNTH_PITCH_ENVELOPE_PROPERTIES
    VL_FILTER_SYNTH_PLAY_MODE_PROPERTIES

    // Silences every sounding voice at once; nothing without a unit.
    void reset() {
        if (internalAU()) internalAU()->reset();
    }

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
