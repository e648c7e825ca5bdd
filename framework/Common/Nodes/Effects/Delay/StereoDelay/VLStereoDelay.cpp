/*
 * Builds the stereo delay node from its starting values and forwards a clear request to its unit.
 */
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelay.hpp"

const AudioComponentDescription& VLStereoDelay::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("sdly");
    return description;
}

std::shared_ptr<VLStereoDelay> VLStereoDelay::create(const std::shared_ptr<VLOutput>& input,
                                                     double /*maximumDelayTime*/, double time, double feedback,
                                                     double dryWetMix, bool pingPong) {
    // The values stand in the order of the parameter table's addresses. Ping-pong travels as 1 or
    // 0, either side of its 0.5 threshold.
    return build(input, {time, feedback, dryWetMix, pingPong ? 1.0 : 0.0});
}

void VLStereoDelay::clear() {
    if (const auto& unit = internalAU()) unit->clear();
}
