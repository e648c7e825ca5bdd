#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/VLOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The wave-table filter synth node: voices reading one wave table, into the ladder filter. One voice per
// note number. Control thread, notes from any thread.
class VLOscillatorFilterSynth final : public VLFilterSynthProperties<VLSingleTableInstrumentNode<VLOscillatorFilterSynth, VLOscillatorFilterSynthAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLOscillatorFilterSynth";
    static constexpr const char* kUnitClassName = "VLOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:filterCutoffFrequency:filterResonance:filterAttackDuration:filterDecayDuration:filterSustainLevel:filterReleaseDuration:filterEnvelopeStrength:filterLFODepth:filterLFORate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {
        {VLFilterSynthParameters::attackDuration, 0.1}, {VLFilterSynthParameters::decayDuration, 0.1}, {VLFilterSynthParameters::sustainLevel, 1.0}, {VLFilterSynthParameters::releaseDuration, 0.1}, {VLFilterSynthParameters::pitchBend, 0.0}, {VLFilterSynthParameters::vibratoDepth, 0.0}, {VLFilterSynthParameters::vibratoRate, 0.0}, {VLFilterSynthParameters::filterCutoffFrequency, 22050.0}, {VLFilterSynthParameters::filterResonance, 0.0}, {VLFilterSynthParameters::filterAttackDuration, 0.1}, {VLFilterSynthParameters::filterDecayDuration, 0.1}, {VLFilterSynthParameters::filterSustainLevel, 1.0}, {VLFilterSynthParameters::filterReleaseDuration, 1.0}, {VLFilterSynthParameters::filterEnvelopeStrength, 0.0}, {VLFilterSynthParameters::filterLFODepth, 0.0}, {VLFilterSynthParameters::filterLFORate, 0.0}};

    // Instrument "oscb" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth over `waveform` (a 4096-point sine by default) with `values` in the order of
    // `kProperties` (the rest at their defaults).
    static std::shared_ptr<VLOscillatorFilterSynth> create();
    static std::shared_ptr<VLOscillatorFilterSynth> create(std::shared_ptr<VLTable> waveform,
                                                  std::initializer_list<double> values = {});


    // Silences every sounding voice at once; nothing without a unit.
    void reset() {
        if (internalAU()) internalAU()->reset();
    }

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
