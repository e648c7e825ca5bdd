#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_MORPHING_OSCILLATOR_FILTER_SYNTH_VALUES(X) \
    X(index, VLMorphingOscillatorFilterSynthMember, 0.0) \
    VL_FILTER_SYNTH_COMMON_VALUES(X) \
    X(filterKeyTracking, VLFilterSynthParameters, 0.0) \
    VL_FILTER_SYNTH_LFO_VALUES(X) \
    X(pitchAttackDuration, VLFilterSynthParameters, 0.001) \
    X(pitchDecayDuration, VLFilterSynthParameters, 0.001) \
    X(pitchSustainLevel, VLFilterSynthParameters, 0.0) \
    X(pitchReleaseDuration, VLFilterSynthParameters, 0.01) \
    X(pitchADSRSemitones, VLFilterSynthParameters, 0.0) \
    X(isMonophonic, VLFilterSynthParameters, 0.0) \
    X(isLegato, VLFilterSynthParameters, 0.0)
VL_POLYPHONIC_PARAMETERS(VLMorphingOscillatorFilterSynthParameters, VL_MORPHING_OSCILLATOR_FILTER_SYNTH_VALUES)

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
    VL_POLYPHONIC_NODE_VALUES(VLMorphingOscillatorFilterSynthParameters, VL_MORPHING_OSCILLATOR_FILTER_SYNTH_VALUES)

    // Instrument "morb" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth over four tables of one length (triangle, square, sine, sawtooth by default) with `values`
    // (each property not named at its argument-less value). Other tables are
    // logged and none reaches the unit (its voices stay silent).
    static std::shared_ptr<VLMorphingOscillatorFilterSynth> create();
    static std::shared_ptr<VLMorphingOscillatorFilterSynth> create(std::vector<std::shared_ptr<VLTable>> waveformArray,
                                                  Parameters values = {});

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
