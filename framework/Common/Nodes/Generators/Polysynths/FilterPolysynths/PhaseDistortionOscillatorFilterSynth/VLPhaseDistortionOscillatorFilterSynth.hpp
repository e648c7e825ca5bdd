#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The phase-distortion filter synth node: voices reading one wave table through a bent phase, into
// the ladder filter. One voice per
// note number. Control thread, notes from any thread.
class VLPhaseDistortionOscillatorFilterSynth final : public VLFilterSynthProperties<VLSingleTableInstrumentNode<VLPhaseDistortionOscillatorFilterSynth, VLPhaseDistortionOscillatorFilterSynthAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLPhaseDistortionOscillatorFilterSynth";
    static constexpr const char* kUnitClassName = "VLPhaseDistortionOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:phaseDistortion:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:filterCutoffFrequency:filterResonance:filterAttackDuration:filterDecayDuration:filterSustainLevel:filterReleaseDuration:filterEnvelopeStrength:filterLFODepth:filterLFORate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {
        {VLPhaseDistortionOscillatorFilterSynthMember::phaseDistortion, 0.0}, {VLFilterSynthParameters::attackDuration, 0.1}, {VLFilterSynthParameters::decayDuration, 0.1}, {VLFilterSynthParameters::sustainLevel, 1.0}, {VLFilterSynthParameters::releaseDuration, 0.1}, {VLFilterSynthParameters::pitchBend, 0.0}, {VLFilterSynthParameters::vibratoDepth, 0.0}, {VLFilterSynthParameters::vibratoRate, 0.0}, {VLFilterSynthParameters::filterCutoffFrequency, 22050.0}, {VLFilterSynthParameters::filterResonance, 0.0}, {VLFilterSynthParameters::filterAttackDuration, 0.1}, {VLFilterSynthParameters::filterDecayDuration, 0.1}, {VLFilterSynthParameters::filterSustainLevel, 1.0}, {VLFilterSynthParameters::filterReleaseDuration, 1.0}, {VLFilterSynthParameters::filterEnvelopeStrength, 0.0}, {VLFilterSynthParameters::filterLFODepth, 0.0}, {VLFilterSynthParameters::filterLFORate, 0.0}};

    // Instrument "phdb" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth over `waveform` (a 4096-point sine by default) with `values` in the order of
    // `kProperties` (the rest at their defaults).
    static std::shared_ptr<VLPhaseDistortionOscillatorFilterSynth> create();
    static std::shared_ptr<VLPhaseDistortionOscillatorFilterSynth> create(std::shared_ptr<VLTable> waveform,
                                                  std::initializer_list<double> values = {});

    VL_POLYPHONIC_PROPERTY(phaseDistortion, PhaseDistortion, VLPhaseDistortionOscillatorFilterSynthMember::phaseDistortion)

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
