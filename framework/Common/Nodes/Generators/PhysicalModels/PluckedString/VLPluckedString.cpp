/*
 * Gives the plucked string node its component description and its factory.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedString.hpp"

const AudioComponentDescription& VLPluckedString::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("pluk");
    return description;
}

std::shared_ptr<VLPluckedString> VLPluckedString::create(double frequency, double amplitude) {
    // The braces record this file, the initialiser's name and the line for make.
    return make(frequency, amplitude, {__FILE__, "init(frequency:amplitude:)", __LINE__});
}
