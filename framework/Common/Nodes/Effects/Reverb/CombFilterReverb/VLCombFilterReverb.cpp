/*
 * Describes the comb-filter unit and creates its node.
 */
#include "framework/Common/Nodes/Effects/Reverb/CombFilterReverb/VLCombFilterReverb.hpp"

const AudioComponentDescription& VLCombFilterReverb::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("comb");
    return description;
}

std::shared_ptr<VLCombFilterReverb> VLCombFilterReverb::create(const std::shared_ptr<VLOutput>& input,
                                                               double reverbDuration, double loopDuration) {
    // The loop duration is passed apart from the parameters because it has no row in the table;
    // the kernel sets its loop at init.
    return buildLooped(input, reverbDuration, loopDuration);
}
