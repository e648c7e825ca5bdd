#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The FM filter synth node: voices whose carrier and modulator read one wave table, into the ladder
// filter. Its modulating multiplier and modulation index sit at addresses 26 and 27, clear of
// the pitch envelope's. One voice per
// note number. Control thread, notes from any thread.
class VLFMOscillatorFilterSynth final : public VLFilterSynthProperties<VLSingleTableInstrumentNode<VLFMOscillatorFilterSynth, VLFMOscillatorFilterSynthAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLFMOscillatorFilterSynth";
    static constexpr const char* kUnitClassName = "VLFMOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:carrierMultiplier:modulatingMultiplier:modulationIndex:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:filterCutoffFrequency:filterResonance:filterAttackDuration:filterDecayDuration:filterSustainLevel:filterReleaseDuration:filterEnvelopeStrength:filterLFODepth:filterLFORate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {
        {VLFMOscillatorFilterSynthMember::carrierMultiplier, 1.0}, {VLFMOscillatorFilterSynthMember::modulatingMultiplier, 1.0}, {VLFMOscillatorFilterSynthMember::modulationIndex, 1.0}, {VLFilterSynthParameters::attackDuration, 0.1}, {VLFilterSynthParameters::decayDuration, 0.1}, {VLFilterSynthParameters::sustainLevel, 1.0}, {VLFilterSynthParameters::releaseDuration, 0.1}, {VLFilterSynthParameters::pitchBend, 0.0}, {VLFilterSynthParameters::vibratoDepth, 0.0}, {VLFilterSynthParameters::vibratoRate, 0.0}, {VLFilterSynthParameters::filterCutoffFrequency, 22050.0}, {VLFilterSynthParameters::filterResonance, 0.0}, {VLFilterSynthParameters::filterAttackDuration, 0.1}, {VLFilterSynthParameters::filterDecayDuration, 0.1}, {VLFilterSynthParameters::filterSustainLevel, 1.0}, {VLFilterSynthParameters::filterReleaseDuration, 1.0}, {VLFilterSynthParameters::filterEnvelopeStrength, 0.0}, {VLFilterSynthParameters::filterLFODepth, 0.0}, {VLFilterSynthParameters::filterLFORate, 0.0}};

    // Instrument "fmob" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth over `waveform` (a 4096-point sine by default) with `values` in the order of
    // `kProperties` (the rest at their defaults).
    static std::shared_ptr<VLFMOscillatorFilterSynth> create();
    static std::shared_ptr<VLFMOscillatorFilterSynth> create(std::shared_ptr<VLTable> waveform,
                                                  std::initializer_list<double> values = {});

    VL_POLYPHONIC_PROPERTY(carrierMultiplier, CarrierMultiplier, VLFMOscillatorFilterSynthMember::carrierMultiplier)
    VL_POLYPHONIC_PROPERTY(modulatingMultiplier, ModulatingMultiplier, VLFMOscillatorFilterSynthMember::modulatingMultiplier)
    VL_POLYPHONIC_PROPERTY(modulationIndex, ModulationIndex, VLFMOscillatorFilterSynthMember::modulationIndex)

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
