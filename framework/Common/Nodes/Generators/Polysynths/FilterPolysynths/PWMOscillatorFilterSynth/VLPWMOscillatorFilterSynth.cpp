/*
 * Creates pulse-width filter synth nodes from parameter values alone.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynth.hpp"

const AudioComponentDescription& VLPWMOscillatorFilterSynth::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("pwmb");
    return description;
}

std::shared_ptr<VLPWMOscillatorFilterSynth> VLPWMOscillatorFilterSynth::create(Parameters values) {
    std::shared_ptr<VLPWMOscillatorFilterSynth> node(new VLPWMOscillatorFilterSynth(values));
    // The oscillator takes no wave table from the node, so this is instantiate, not the
    // instantiateWithTable of the table-based synths.
    node->instantiate();
    return node;
}
