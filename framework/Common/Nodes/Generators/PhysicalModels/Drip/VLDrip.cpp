/*
 * Creates water drip nodes: `create` builds the node from its seven values, then has it
 * instantiate the unit.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDrip.hpp"

const AudioComponentDescription& VLDrip::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("drip");
    return description;
}

std::shared_ptr<VLDrip> VLDrip::create(double intensity, double dampingFactor, double energyReturn, double mainResonantFrequency, double firstResonantFrequency, double secondResonantFrequency, double amplitude) {
    // The list follows the addresses in `VLDripParameters`, intensity at 0 to amplitude at 6;
    // position alone tells these doubles apart.
    std::shared_ptr<VLDrip> node(new VLDrip({intensity, dampingFactor, energyReturn, mainResonantFrequency, firstResonantFrequency, secondResonantFrequency, amplitude}));
    node->instantiateGenerator({__FILE__, "init(intensity:dampingFactor:energyReturn:mainResonantFrequency:firstResonantFrequency:secondResonantFrequency:amplitude:)", __LINE__});
    return node;
}
