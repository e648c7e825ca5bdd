#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/VLOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_OSCILLATOR_FILTER_SYNTH_VALUES(X) \
    VL_FILTER_SYNTH_COMMON_VALUES(X) \
    VL_FILTER_SYNTH_LFO_VALUES(X)
VL_POLYPHONIC_PARAMETERS(VLOscillatorFilterSynthParameters, VL_OSCILLATOR_FILTER_SYNTH_VALUES)

// The wave-table filter synth node: voices reading one wave table, into the ladder filter. One voice per
// note number. Control thread, notes from any thread.
class VLOscillatorFilterSynth final : public VLFilterSynthProperties<VLSingleTableInstrumentNode<VLOscillatorFilterSynth, VLOscillatorFilterSynthAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLOscillatorFilterSynth";
    static constexpr const char* kUnitClassName = "VLOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:filterCutoffFrequency:filterResonance:filterAttackDuration:filterDecayDuration:filterSustainLevel:filterReleaseDuration:filterEnvelopeStrength:filterLFODepth:filterLFORate:)";
    VL_POLYPHONIC_NODE_VALUES(VLOscillatorFilterSynthParameters, VL_OSCILLATOR_FILTER_SYNTH_VALUES)

    // Instrument "oscb" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth over `waveform` (a 4096-point sine by default) with `values` (each
    // property not named at its argument-less value).
    static std::shared_ptr<VLOscillatorFilterSynth> create();
    static std::shared_ptr<VLOscillatorFilterSynth> create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values = {});


    // Silences every sounding voice at once; nothing without a unit.
    void reset() {
        if (internalAU()) internalAU()->reset();
    }

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
