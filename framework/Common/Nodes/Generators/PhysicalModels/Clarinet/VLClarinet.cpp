/*
 * Supplies the clarinet's component description and its factory, which passes the values and the
 * call site to the inherited `make`.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Clarinet/VLClarinet.hpp"

const AudioComponentDescription& VLClarinet::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("clar");
    return description;
}

std::shared_ptr<VLClarinet> VLClarinet::create(double frequency, double amplitude) {
    return make(frequency, amplitude, {__FILE__, "init(frequency:amplitude:)", __LINE__});
}
