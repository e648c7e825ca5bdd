/*
 * Builds the bit crusher node from its bit depth and hold rate.
 */
#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusher.hpp"

const AudioComponentDescription& VLBitCrusher::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("btcr");
    return description;
}

std::shared_ptr<VLBitCrusher> VLBitCrusher::create(const std::shared_ptr<VLOutput>& input, double bitDepth,
                                                   double sampleRate) {
    // `sampleRate` is the crusher's own hold rate, the `holdRate` row, and not the engine's rate.
    return build(input, {bitDepth, sampleRate});
}
