#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_FM_OSCILLATOR_FILTER_SYNTH_VALUES(X) \
    X(carrierMultiplier, VLFMOscillatorFilterSynthMember, 1.0) \
    X(modulatingMultiplier, VLFMOscillatorFilterSynthMember, 1.0) \
    X(modulationIndex, VLFMOscillatorFilterSynthMember, 1.0) \
    VL_FILTER_SYNTH_COMMON_VALUES(X) \
    VL_FILTER_SYNTH_LFO_VALUES(X)
VL_POLYPHONIC_PARAMETERS(VLFMOscillatorFilterSynthParameters, VL_FM_OSCILLATOR_FILTER_SYNTH_VALUES)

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
    VL_POLYPHONIC_NODE_VALUES(VLFMOscillatorFilterSynthParameters, VL_FM_OSCILLATOR_FILTER_SYNTH_VALUES)

    // Instrument "fmob" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth over `waveform` (a 4096-point sine by default) with `values` (each
    // property not named at its argument-less value).
    static std::shared_ptr<VLFMOscillatorFilterSynth> create();
    static std::shared_ptr<VLFMOscillatorFilterSynth> create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values = {});

    VL_POLYPHONIC_PROPERTY(carrierMultiplier, CarrierMultiplier, VLFMOscillatorFilterSynthMember::carrierMultiplier)
    VL_POLYPHONIC_PROPERTY(modulatingMultiplier, ModulatingMultiplier, VLFMOscillatorFilterSynthMember::modulatingMultiplier)
    VL_POLYPHONIC_PROPERTY(modulationIndex, ModulationIndex, VLFMOscillatorFilterSynthMember::modulationIndex)

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
