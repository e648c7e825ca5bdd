/*
 * Describes the reverb unit and creates its node by calling instantiate directly.
 */
#include "framework/Common/Nodes/Effects/Reverb/ChowningReverb/VLChowningReverb.hpp"

const AudioComponentDescription& VLChowningReverb::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("jcrv");
    return description;
}

std::shared_ptr<VLChowningReverb> VLChowningReverb::create(const std::shared_ptr<VLOutput>& input) {
    std::shared_ptr<VLChowningReverb> node(new VLChowningReverb());
    // The callback is empty because there are no parameter values or tables to send to the unit.
    node->instantiate(input, [](VLChowningReverbAudioUnit&) {}, VLNodeLogSite{__FILE__, kInitialiser, __LINE__});
    return node;
}
