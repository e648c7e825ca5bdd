/*
 * Defines the flute node's component description and its factory, which passes the two values and
 * the call's source position to the inherited `make`.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFlute.hpp"

const AudioComponentDescription& VLFlute::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("flut");
    return description;
}

std::shared_ptr<VLFlute> VLFlute::create(double frequency, double amplitude) {
    return make(frequency, amplitude, {__FILE__, "init(frequency:amplitude:)", __LINE__});
}
