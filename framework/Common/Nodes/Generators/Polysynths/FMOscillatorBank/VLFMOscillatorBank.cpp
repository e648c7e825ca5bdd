/*
 * Creates FM oscillator bank nodes: the form without arguments supplies a sine table and goes
 * through the other, which constructs the node and then instantiates its unit.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBank.hpp"

const AudioComponentDescription& VLFMOscillatorBank::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("fmob");
    return description;
}

std::shared_ptr<VLFMOscillatorBank> VLFMOscillatorBank::create() { return create(sineTable()); }

std::shared_ptr<VLFMOscillatorBank> VLFMOscillatorBank::create(std::shared_ptr<VLTable> waveform,
                                                                       Parameters values) {
    // `waveform` is given up here and must not be read afterwards.
    std::shared_ptr<VLFMOscillatorBank> node(new VLFMOscillatorBank(std::move(waveform), values));
    node->instantiateWithTable();
    return node;
}
