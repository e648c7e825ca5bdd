/*
 * Supplies the compressor node's component description and its factory, which passes the input and
 * four starting values to the base's `build`.
 */
#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressor.hpp"

const AudioComponentDescription& VLDynamicRangeCompressor::ComponentDescription() {
    // One shared instance, initialised on first use, so returning a reference is sound.
    static const AudioComponentDescription description = effectComponentDescription("cpsr");
    return description;
}

std::shared_ptr<VLDynamicRangeCompressor> VLDynamicRangeCompressor::create(const std::shared_ptr<VLOutput>& input,
                                                                           double ratio, double threshold,
                                                                           double attackDuration,
                                                                           double releaseDuration) {
    // Listed in the order of addresses 0 to 3, ratio before threshold; the compiler cannot catch a
    // swap among doubles.
    return build(input, {ratio, threshold, attackDuration, releaseDuration});
}
