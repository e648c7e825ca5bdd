/*
 * Builds the variable delay node from its starting time and feedback, and forwards a clear request
 * to its unit.
 */
#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelay.hpp"

const AudioComponentDescription& VLVariableDelay::ComponentDescription() {
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const AudioComponentDescription description = effectComponentDescription("vdla");
    return description;
}

std::shared_ptr<VLVariableDelay> VLVariableDelay::create(const std::shared_ptr<VLOutput>& input, double time,
                                                         double feedback, double /*maximumDelayTime*/) {
    return build(input, {time, feedback});
}

void VLVariableDelay::clear() {
    if (const auto& unit = internalAU()) unit->clear();
}
