/*
 * Creates morphing filter synth nodes over a set of wave tables, with a default set when the
 * caller gives none. The tables go in with the constructor, and instantiateWithTables follows
 * before the node is returned.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynth.hpp"

const AudioComponentDescription& VLMorphingOscillatorFilterSynth::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("morb");
    return description;
}

std::shared_ptr<VLMorphingOscillatorFilterSynth> VLMorphingOscillatorFilterSynth::create() { return create(defaultTables()); }

std::shared_ptr<VLMorphingOscillatorFilterSynth> VLMorphingOscillatorFilterSynth::create(std::vector<std::shared_ptr<VLTable>> waveformArray,
                                                  Parameters values) {
    std::shared_ptr<VLMorphingOscillatorFilterSynth> node(new VLMorphingOscillatorFilterSynth(std::move(waveformArray), values));
    // The shared_ptr already owns the node here, so an exception would release it.
    node->instantiateWithTables();
    return node;
}
