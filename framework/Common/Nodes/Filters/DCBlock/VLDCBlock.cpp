/*
 * Builds the DC-block node around its audio unit and passes start and stop on to that unit.
 */
#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlock.hpp"

#include "framework/core/VLAudioUnitNode.hpp"

const AudioComponentDescription& VLDCBlock::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("dcbk");
    return description;
}

std::shared_ptr<VLDCBlock> VLDCBlock::create(const std::shared_ptr<VLOutput>& input) {
    // Plain `new`, because `std::make_shared` cannot reach the private constructor.
    std::shared_ptr<VLDCBlock> node(new VLDCBlock());
    // The component is registered before a unit is requested by its description.
    registerComponent();
    node->internalAU_ = instantiateNodeUnit<VLDCBlockAudioUnit>(node, ComponentDescription(), input);
    return node;
}

void VLDCBlock::start() {
    if (internalAU_) internalAU_->start();
}

void VLDCBlock::stop() {
    if (internalAU_) internalAU_->stop();
}
