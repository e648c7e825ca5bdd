/*
 * Creates the compressor node: the five numeric parameters go through build, and the saturation
 * switch follows separately because it is not one of them.
 */
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressor.hpp"

const AudioComponentDescription& VLVexmorCompressor::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("dldr");
    return description;
}

std::shared_ptr<VLVexmorCompressor> VLVexmorCompressor::create(const std::shared_ptr<VLOutput>& input, double ratio,
                                                               double threshold, double attackDuration,
                                                               double releaseDuration, double vorsk,
                                                               bool vorskIsOn) {
    // The values stand in the order of kIdentifiers, ratio before threshold, unlike the order in
    // which callers often name them.
    auto node = build(input, {ratio, threshold, attackDuration, releaseDuration, vorsk});
    node->setVorskIsOn(vorskIsOn);
    return node;
}
