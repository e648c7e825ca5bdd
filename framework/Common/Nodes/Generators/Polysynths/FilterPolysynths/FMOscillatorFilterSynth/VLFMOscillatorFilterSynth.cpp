/*
 * Creates FM filter synth nodes over one wave table. A node leaves create only after
 * instantiateWithTable has run on it, so callers do not repeat that step.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynth.hpp"

const AudioComponentDescription& VLFMOscillatorFilterSynth::ComponentDescription() {
    // Built once, on the first call, with thread-safe initialisation.
    static const AudioComponentDescription description = instrumentComponentDescription("fmob");
    return description;
}

std::shared_ptr<VLFMOscillatorFilterSynth> VLFMOscillatorFilterSynth::create() { return create(sineTable()); }

std::shared_ptr<VLFMOscillatorFilterSynth> VLFMOscillatorFilterSynth::create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values) {
    std::shared_ptr<VLFMOscillatorFilterSynth> node(new VLFMOscillatorFilterSynth(std::move(waveform), values));
    node->instantiateWithTable();
    return node;
}
