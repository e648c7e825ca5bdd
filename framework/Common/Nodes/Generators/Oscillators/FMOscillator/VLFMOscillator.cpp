/*
 * Describes and builds FM oscillator nodes. The short factory supplies a sine table; the full one
 * constructs the node first, then attaches its unit with the same table.
 */
#include "framework/Common/Nodes/Generators/Oscillators/FMOscillator/VLFMOscillator.hpp"

namespace {
constexpr const char* kInitialiser =
    "init(waveform:baseFrequency:carrierMultiplier:modulatingMultiplier:modulationIndex:amplitude:)";
}

const AudioComponentDescription& VLFMOscillator::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("fosc");
    return description;
}

std::shared_ptr<VLFMOscillator> VLFMOscillator::create() {
    return create(sineTable());
}

std::shared_ptr<VLFMOscillator> VLFMOscillator::create(std::shared_ptr<VLTable> waveform, double baseFrequency,
                                                       double carrierMultiplier, double modulatingMultiplier,
                                                       double modulationIndex, double amplitude) {
    // The values stand in address order, 0 to 4. The table is copied here, not moved, because the
    // unit setup below still reads it.
    std::shared_ptr<VLFMOscillator> node(new VLFMOscillator(
        waveform, {baseFrequency, carrierMultiplier, modulatingMultiplier, modulationIndex, amplitude}));
    node->instantiateWithWaveform({__FILE__, kInitialiser, __LINE__}, waveform);
    return node;
}
