/*
 * Builds a generator node around one audio unit and feeds it a program text. The factories reduce
 * a closure's graph to a text and pass it through create and construct, while createEmpty skips
 * this and leaves the node without a unit. The node keeps its own copy of the text and the unit
 * generators, so restart can hand both over again. Calls that need the unit do nothing when it is
 * absent.
 */
#include "framework/core/Operations/VLOperationGenerator.hpp"

#include "framework/core/Operations/VLOperationProgramText.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

const AudioComponentDescription& VLOperationGenerator::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("cstg");
    return description;
}

void VLOperationGenerator::construct(const std::shared_ptr<VLOperationGenerator>& node, std::string text,
                                     std::vector<std::shared_ptr<VLCustomUgen>> ugens) {
    node->sporth_ = std::move(text);
    node->customUgens = std::move(ugens);
    registerComponent();
    // The set-up closure captures these two locals by reference, so it must not be kept or run
    // after construct returns.
    const std::string program = node->sporth_;
    const auto list = node->customUgens;
    node->internalAU_ = instantiateNodeUnit<VLOperationGeneratorAudioUnit>(
        node, ComponentDescription(), nullptr,
        [&program, &list](VLOperationGeneratorAudioUnit& unit) {
            // Unit generators go in before the text, because compiling fills the function map
            // before it parses the program that names them.
            for (const auto& ugen : list) unit.addCustomUgen(ugen);
            unit.setSporth(program);
        },
        VLNodeLogSite{__FILE__, "init(sporth:customUgens:)", __LINE__});
}

std::shared_ptr<VLOperationGenerator> VLOperationGenerator::create(std::string sporth,
                                                                   std::vector<std::shared_ptr<VLCustomUgen>> ugens) {
    std::shared_ptr<VLOperationGenerator> node(new VLOperationGenerator());
    construct(node, std::move(sporth), std::move(ugens));
    return node;
}

std::shared_ptr<VLOperationGenerator> VLOperationGenerator::createWithOperation(
    const std::function<std::shared_ptr<VLComputedParameter>(const Operations&)>& operation) {
    // A result that is neither mono nor stereo is logged, and the node is still created with a
    // unit.
    return create(operation_text::fromResult(operation(VLOperation::parameters()), "Operation initialization failed."));
}

std::shared_ptr<VLOperationGenerator> VLOperationGenerator::createWithChannelCount(
    int channelCount, const std::function<Operations(const Operations&)>& operations) {
    return create(operation_text::fromChannels(channelCount, operations(VLOperation::parameters()),
                                               "Operation initialization failed."));
}

std::shared_ptr<VLOperationGenerator> VLOperationGenerator::createEmpty() {
    return std::shared_ptr<VLOperationGenerator>(new VLOperationGenerator());
}

void VLOperationGenerator::setSporth(std::string text) {
    // Without a unit the text is stored and nothing else happens.
    sporth_ = std::move(text);
    restart();
}

std::vector<double> VLOperationGenerator::parameters() const {
    return internalAU_ ? internalAU_->parameters() : std::vector<double>{};
}

void VLOperationGenerator::setParameters(const std::vector<double>& values) {
    if (internalAU_) internalAU_->setParameters(values);
}

void VLOperationGenerator::start() {
    if (internalAU_) internalAU_->start();
}

void VLOperationGenerator::stop() {
    if (internalAU_) internalAU_->stop();
}

void VLOperationGenerator::trigger(int slot) {
    if (internalAU_) internalAU_->trigger(slot);
}

// Ends with a start whatever the state was before, so setting a text on a stopped node makes it
// play.
void VLOperationGenerator::restart() {
    stop();
    if (internalAU_) {
        for (const auto& ugen : customUgens) internalAU_->addCustomUgen(ugen);
        internalAU_->setSporth(sporth_);
    }
    start();
}
