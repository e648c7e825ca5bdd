/*
 * Creates pulse-width oscillator nodes. `create` builds the node first and then has it instantiate
 * its unit, passing the initialiser name and source position along.
 */
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillator.hpp"

namespace {
constexpr const char* kInitialiser = "init(frequency:amplitude:pulseWidth:detuningOffset:detuningMultiplier:)";
}

const AudioComponentDescription& VLPWMOscillator::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("pwmo");
    return description;
}

std::shared_ptr<VLPWMOscillator> VLPWMOscillator::create(double frequency, double amplitude, double pulseWidth,
                                                         double detuningOffset, double detuningMultiplier) {
    // Values go in address order, 0 to 4; `std::make_shared` could not deduce this braced list.
    std::shared_ptr<VLPWMOscillator> node(
        new VLPWMOscillator({frequency, amplitude, pulseWidth, detuningOffset, detuningMultiplier}));
    node->instantiateGenerator({__FILE__, kInitialiser, __LINE__});
    return node;
}
