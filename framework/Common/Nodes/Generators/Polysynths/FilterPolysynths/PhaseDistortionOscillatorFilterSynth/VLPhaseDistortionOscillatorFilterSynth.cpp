/*
 * Creates phase-distortion filter synth nodes over one wave table, falling back to a sine.
 * Construction stores nothing in the caller's hands until instantiateWithTable has finished.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynth.hpp"

const AudioComponentDescription& VLPhaseDistortionOscillatorFilterSynth::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("phdb");
    return description;
}

// The values are left to the default argument of the longer create, so both ways of calling share
// one construction path.
std::shared_ptr<VLPhaseDistortionOscillatorFilterSynth> VLPhaseDistortionOscillatorFilterSynth::create() { return create(sineTable()); }

std::shared_ptr<VLPhaseDistortionOscillatorFilterSynth> VLPhaseDistortionOscillatorFilterSynth::create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values) {
    std::shared_ptr<VLPhaseDistortionOscillatorFilterSynth> node(new VLPhaseDistortionOscillatorFilterSynth(std::move(waveform), values));
    node->instantiateWithTable();
    return node;
}
