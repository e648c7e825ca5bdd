#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_PHASE_DISTORTION_OSCILLATOR_FILTER_SYNTH_VALUES(X) \
    X(phaseDistortion, VLPhaseDistortionOscillatorFilterSynthMember, 0.0) \
    VL_FILTER_SYNTH_COMMON_VALUES(X) \
    VL_FILTER_SYNTH_LFO_VALUES(X)
VL_POLYPHONIC_PARAMETERS(VLPhaseDistortionOscillatorFilterSynthParameters, VL_PHASE_DISTORTION_OSCILLATOR_FILTER_SYNTH_VALUES)

// The phase-distortion filter synth node: voices reading one wave table through a bent phase, into
// the ladder filter. One voice per
// note number. Control thread, notes from any thread.
class VLPhaseDistortionOscillatorFilterSynth final : public VLFilterSynthProperties<VLSingleTableInstrumentNode<VLPhaseDistortionOscillatorFilterSynth, VLPhaseDistortionOscillatorFilterSynthAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLPhaseDistortionOscillatorFilterSynth";
    static constexpr const char* kUnitClassName = "VLPhaseDistortionOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:phaseDistortion:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:filterCutoffFrequency:filterResonance:filterAttackDuration:filterDecayDuration:filterSustainLevel:filterReleaseDuration:filterEnvelopeStrength:filterLFODepth:filterLFORate:)";
    VL_POLYPHONIC_NODE_VALUES(VLPhaseDistortionOscillatorFilterSynthParameters, VL_PHASE_DISTORTION_OSCILLATOR_FILTER_SYNTH_VALUES)

    // Instrument "phdb" of manufacturer "VeLr", the description of the bank of the same oscillator.
    static const AudioComponentDescription& ComponentDescription();

    // A synth over `waveform` (a 4096-point sine by default) with `values` (each
    // property not named at its argument-less value).
    static std::shared_ptr<VLPhaseDistortionOscillatorFilterSynth> create();
    static std::shared_ptr<VLPhaseDistortionOscillatorFilterSynth> create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values = {});

    VL_POLYPHONIC_PROPERTY(phaseDistortion, PhaseDistortion, VLPhaseDistortionOscillatorFilterSynthMember::phaseDistortion)

private:
    using VLFilterSynthProperties::VLFilterSynthProperties;
};
