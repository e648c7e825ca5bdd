/*
 * Supplies the Costello reverb node's component description, built once on first use, and its
 * factory.
 */
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverb.hpp"

const AudioComponentDescription& VLCostelloReverb::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("rvsc");
    return description;
}

std::shared_ptr<VLCostelloReverb> VLCostelloReverb::create(const std::shared_ptr<VLOutput>& input, double feedback,
                                                           double cutoffFrequency) {
    // Values are listed in address order: feedback 0, then cutoffFrequency 1.
    return build(input, {feedback, cutoffFrequency});
}
