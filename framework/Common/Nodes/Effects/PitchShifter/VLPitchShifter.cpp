/*
 * Supplies the pitch shifter unit's description, a static built on first use, and creates the
 * node.
 */
#include "framework/Common/Nodes/Effects/PitchShifter/VLPitchShifter.hpp"

const AudioComponentDescription& VLPitchShifter::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("pshf");
    return description;
}

std::shared_ptr<VLPitchShifter> VLPitchShifter::create(const std::shared_ptr<VLOutput>& input, double shift,
                                                       double windowSize, double crossfade) {
    // The values follow the order of the parameter addresses: shift 0, windowSize 1, crossfade 2.
    return build(input, {shift, windowSize, crossfade});
}
