/*
 * Creates filter synth nodes that read one wave table, a sine when none is given.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/VLOscillatorFilterSynth.hpp"

const AudioComponentDescription& VLOscillatorFilterSynth::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("oscb");
    return description;
}

std::shared_ptr<VLOscillatorFilterSynth> VLOscillatorFilterSynth::create() { return create(sineTable()); }

std::shared_ptr<VLOscillatorFilterSynth> VLOscillatorFilterSynth::create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values) {
    // Moving the pointer hands over the caller's reference without copying the table;
    // instantiateWithTable then runs before the node is returned.
    std::shared_ptr<VLOscillatorFilterSynth> node(new VLOscillatorFilterSynth(std::move(waveform), values));
    node->instantiateWithTable();
    return node;
}
