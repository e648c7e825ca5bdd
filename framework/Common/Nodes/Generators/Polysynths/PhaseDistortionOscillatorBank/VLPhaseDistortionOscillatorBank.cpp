/*
 * Creates phase-distortion bank nodes over one table, a sine unless the caller passes another, and
 * holds their component description.
 */
#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBank.hpp"

const AudioComponentDescription& VLPhaseDistortionOscillatorBank::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("phdb");
    return description;
}

std::shared_ptr<VLPhaseDistortionOscillatorBank> VLPhaseDistortionOscillatorBank::create() { return create(sineTable()); }

std::shared_ptr<VLPhaseDistortionOscillatorBank> VLPhaseDistortionOscillatorBank::create(std::shared_ptr<VLTable> waveform,
                                                                       Parameters values) {
    // Moving hands over the caller's reference without another count change and leaves `waveform`
    // null, so later steps must work through `node`.
    std::shared_ptr<VLPhaseDistortionOscillatorBank> node(new VLPhaseDistortionOscillatorBank(std::move(waveform), values));
    node->instantiateWithTable();
    return node;
}
