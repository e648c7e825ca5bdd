/*
 * Creates pulse-width bank nodes, which take no wave table.
 */
#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBank.hpp"

const AudioComponentDescription& VLPWMOscillatorBank::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("pwmb");
    return description;
}

std::shared_ptr<VLPWMOscillatorBank> VLPWMOscillatorBank::create(Parameters values) {
    std::shared_ptr<VLPWMOscillatorBank> node(new VLPWMOscillatorBank(values));
    // Hence plain instantiate() here, where the table-reading banks call instantiateWithTable() or
    // instantiateWithTables().
    node->instantiate();
    return node;
}
