/*
 * Creates morphing bank nodes in two steps, construction with the tables and then
 * instantiateWithTables(), and holds their one component description.
 */
#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBank.hpp"

const AudioComponentDescription& VLMorphingOscillatorBank::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("morb");
    return description;
}

std::shared_ptr<VLMorphingOscillatorBank> VLMorphingOscillatorBank::create() { return create(defaultTables()); }

std::shared_ptr<VLMorphingOscillatorBank> VLMorphingOscillatorBank::create(std::vector<std::shared_ptr<VLTable>> waveformArray,
                                                                       Parameters values) {
    // The shared_ptr owns the node before instantiation starts, so an exception there still frees
    // it. `waveformArray` is moved from here and must not be read afterwards.
    std::shared_ptr<VLMorphingOscillatorBank> node(new VLMorphingOscillatorBank(std::move(waveformArray), values));
    node->instantiateWithTables();
    return node;
}
