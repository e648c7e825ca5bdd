/*
 * Builds chorus nodes and keeps the mode, which is not among the four values given to build, in
 * step across node, unit and parameter.
 */
#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorus.hpp"

const AudioComponentDescription& VLChorus::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("chrs");
    return description;
}

std::shared_ptr<VLChorus> VLChorus::create(const std::shared_ptr<VLOutput>& input, double frequency, double depth,
                                           double feedback, double dryWetMix, int chorusMode) {
    auto node = build(input, {frequency, depth, feedback, dryWetMix});
    node->chorusMode_ = chorusMode;
    // Without a unit or its tree, the mode is kept on the node alone and chorusModeParameter_
    // stays null.
    if (const auto& unit = node->internalAU(); unit && unit->parameterTree()) {
        node->chorusModeParameter_ = (*unit->parameterTree())[VLChorusAudioUnit::kChorusModeRow.identifier];
        unit->chorusMode = chorusMode;
        unit->setParameterImmediatelyWithAddress(Row::chorusMode, static_cast<float>(chorusMode));
    }
    return node;
}

void VLChorus::setChorusMode(int mode) {
    // Setting the current mode again pushes nothing; the comparison needs the old value, so
    // chorusMode_ is written last.
    if (mode != chorusMode_) {
        if (const auto& unit = internalAU()) unit->chorusMode = mode;
        pushNodeParameter(internalAU().get(), chorusModeParameter_, Row::chorusMode, mode);
    }
    chorusMode_ = mode;
}
