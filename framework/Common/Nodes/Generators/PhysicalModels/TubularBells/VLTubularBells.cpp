/*
 * Gives the tubular bells node its component description and its factory.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/TubularBells/VLTubularBells.hpp"

const AudioComponentDescription& VLTubularBells::ComponentDescription() {
    // A function-local static, so it is built on the first call.
    static const AudioComponentDescription description = generatorComponentDescription("tbel");
    return description;
}

std::shared_ptr<VLTubularBells> VLTubularBells::create(double frequency, double amplitude) {
    return make(frequency, amplitude, {__FILE__, "init(frequency:amplitude:)", __LINE__});
}
