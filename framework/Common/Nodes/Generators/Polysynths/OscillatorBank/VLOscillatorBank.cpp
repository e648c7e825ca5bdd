/*
 * Creates single-table bank nodes, with a sine when the caller gives no table, and holds their
 * component description.
 */
#include "framework/Common/Nodes/Generators/Polysynths/OscillatorBank/VLOscillatorBank.hpp"

const AudioComponentDescription& VLOscillatorBank::ComponentDescription() {
    // Built on the first call, with thread-safe initialisation, then shared, so the returned
    // reference stays valid between calls.
    static const AudioComponentDescription description = instrumentComponentDescription("oscb");
    return description;
}

std::shared_ptr<VLOscillatorBank> VLOscillatorBank::create() { return create(sineTable()); }

std::shared_ptr<VLOscillatorBank> VLOscillatorBank::create(std::shared_ptr<VLTable> waveform,
                                                                       Parameters values) {
    std::shared_ptr<VLOscillatorBank> node(new VLOscillatorBank(std::move(waveform), values));
    node->instantiateWithTable();
    return node;
}
