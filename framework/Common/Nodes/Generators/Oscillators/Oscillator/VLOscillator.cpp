/*
 * Describes and builds table oscillator nodes, with a sine table when none is named. The full
 * factory constructs the node, then attaches its unit with the same table.
 */
#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillator.hpp"

namespace {
constexpr const char* kInitialiser = "init(waveform:frequency:amplitude:detuningOffset:detuningMultiplier:)";
}

const AudioComponentDescription& VLOscillator::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("oscl");
    return description;
}

std::shared_ptr<VLOscillator> VLOscillator::create() {
    return create(sineTable());
}

std::shared_ptr<VLOscillator> VLOscillator::create(std::shared_ptr<VLTable> waveform, double frequency,
                                                   double amplitude, double detuningOffset,
                                                   double detuningMultiplier) {
    // The table is copied into the node, not moved, so it can still be handed to the unit setup
    // that follows.
    std::shared_ptr<VLOscillator> node(
        new VLOscillator(waveform, {frequency, amplitude, detuningOffset, detuningMultiplier}));
    node->instantiateWithWaveform({__FILE__, kInitialiser, __LINE__}, waveform);
    return node;
}
