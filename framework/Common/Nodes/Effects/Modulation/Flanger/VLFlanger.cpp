/*
 * Describes the flanger component and builds its nodes from four starting values.
 */
#include "framework/Common/Nodes/Effects/Modulation/Flanger/VLFlanger.hpp"

const AudioComponentDescription& VLFlanger::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("flgr");
    return description;
}

std::shared_ptr<VLFlanger> VLFlanger::create(const std::shared_ptr<VLOutput>& input, double frequency, double depth,
                                             double feedback, double dryWetMix) {
    // The list follows the create() arguments: frequency, depth, feedback, then dry/wet mix.
    return build(input, {frequency, depth, feedback, dryWetMix});
}
