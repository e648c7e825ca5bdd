/*
 * Defines the metal bar node's component description and its factory.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/MetalBar/VLMetalBar.hpp"

const AudioComponentDescription& VLMetalBar::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("mbar");
    return description;
}

std::shared_ptr<VLMetalBar> VLMetalBar::create(double leftBoundaryCondition, double rightBoundaryCondition, double decayDuration, double scanSpeed, double position, double strikeVelocity, double strikeWidth, double, double) {
    // Seven values go to the constructor in argument order; the last two parameters are unnamed
    // because nothing here reads them.
    std::shared_ptr<VLMetalBar> node(new VLMetalBar({leftBoundaryCondition, rightBoundaryCondition, decayDuration, scanSpeed, position, strikeVelocity, strikeWidth}));
    // The unit is made in a second step, once a `shared_ptr` owns the node.
    node->instantiateGenerator({__FILE__, "init(leftBoundaryCondition:rightBoundaryCondition:decayDuration:scanSpeed:position:strikeVelocity:strikeWidth:stiffness:highFrequencyDamping:)", __LINE__});
    return node;
}
