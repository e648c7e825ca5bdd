/*
 * Gives the electric piano node its component description and its factory.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/RhodesPiano/VLRhodesPiano.hpp"

const AudioComponentDescription& VLRhodesPiano::ComponentDescription() {
    // A function-local static, so it is built on the first call.
    static const AudioComponentDescription description = generatorComponentDescription("rhod");
    return description;
}

std::shared_ptr<VLRhodesPiano> VLRhodesPiano::create(double frequency, double amplitude) {
    return make(frequency, amplitude, {__FILE__, "init(frequency:amplitude:)", __LINE__});
}
