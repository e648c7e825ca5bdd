/*
 * Builds an effect node from program text, or from operations turned into text first, and passes
 * its controls on to the unit. The other factories end in `create`, which hands the generators and
 * the text to the unit; the text is only stored at that point. Parameter values and the started
 * state live in the unit's kernel, not in the node.
 */
#include "framework/core/Operations/VLOperationEffect.hpp"

#include "framework/core/Operations/VLOperationProgramText.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

const AudioComponentDescription& VLOperationEffect::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("cstm");
    return description;
}

std::shared_ptr<VLOperationEffect> VLOperationEffect::create(const std::shared_ptr<VLOutput>& input,
                                                             std::string sporth,
                                                             std::vector<std::shared_ptr<VLCustomUgen>> ugens) {
    std::shared_ptr<VLOperationEffect> node(new VLOperationEffect());
    node->customUgens = std::move(ugens);
    registerComponent();
    // Refers to the node's member because `ugens` has been moved from. The closure below holds
    // this and `sporth` by reference, so it must run before `create` returns.
    const auto& list = node->customUgens;
    node->internalAU_ = instantiateNodeUnit<VLOperationEffectAudioUnit>(
        node, ComponentDescription(), input,
        [&sporth, &list](VLOperationEffectAudioUnit& unit) {
            // The list is read here only; changing the node's `customUgens` later does not reach
            // the unit.
            for (const auto& ugen : list) unit.addCustomUgen(ugen);
            unit.setSporth(sporth);
        },
        VLNodeLogSite{__FILE__, "init(_:sporth:customUgens:)", __LINE__});
    return node;
}

std::shared_ptr<VLOperationEffect> VLOperationEffect::createWithOperation(const std::shared_ptr<VLOutput>& input,
                                                                          const Maker& operation) {
    // The maker runs once, here, and the text made from its result is what the node is built on.
    return create(input, operation_text::fromResult(operation(VLStereoOperation::input(), VLOperation::parameters()),
                                                    "Initialization failed."));
}

std::shared_ptr<VLOperationEffect> VLOperationEffect::createWithChannelCount(const std::shared_ptr<VLOutput>& input,
                                                                             int channelCount,
                                                                             const ChannelMaker& operations) {
    // The channel count goes to the text conversion alone; it does not set the unit's bus formats.
    return create(input, operation_text::fromChannels(
                             channelCount, operations(VLStereoOperation::input(), VLOperation::parameters()),
                             "Initialization failed."));
}

std::vector<double> VLOperationEffect::parameters() const {
    return internalAU_ ? internalAU_->parameters() : std::vector<double>{};
}

void VLOperationEffect::setParameters(const std::vector<double>& values) {
    if (internalAU_) internalAU_->setParameters(values);
}

void VLOperationEffect::start() {
    if (internalAU_) internalAU_->start();
}

// The unit stays in place when stopped, and its kernel then copies input to output.
void VLOperationEffect::stop() {
    if (internalAU_) internalAU_->stop();
}
