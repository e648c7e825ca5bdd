/*
 * Builds clipper nodes by handing the limit to the shared builder, with a component description
 * made once on first use.
 */
#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipper.hpp"

const AudioComponentDescription& VLClipper::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("clip");
    return description;
}

std::shared_ptr<VLClipper> VLClipper::create(const std::shared_ptr<VLOutput>& input, double limit) {
    return build(input, {limit});
}
