/*
 * Defines the vocal tract node's component description and its factory, which gives the node its
 * values before instantiating the unit.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTract.hpp"

const AudioComponentDescription& VLVocalTract::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("vocw");
    return description;
}

std::shared_ptr<VLVocalTract> VLVocalTract::create(double frequency, double tonguePosition, double tongueDiameter, double tenseness, double nasality) {
    // The values go in address order, 0 to 4; all are doubles, so a swapped pair would still
    // compile.
    std::shared_ptr<VLVocalTract> node(new VLVocalTract({frequency, tonguePosition, tongueDiameter, tenseness, nasality}));
    node->instantiateGenerator({__FILE__, "init(frequency:tonguePosition:tongueDiameter:tenseness:nasality:)", __LINE__});
    return node;
}
