/*
 * Builds auto-panner nodes through the table-modulation base and keeps the wave table on the node.
 */
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPanner.hpp"


const AudioComponentDescription& VLAutoPanner::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("apan");
    return description;
}

std::shared_ptr<VLAutoPanner> VLAutoPanner::create(const std::shared_ptr<VLOutput>& input, double frequency,
                                                   double depth, const std::shared_ptr<VLTable>& waveform) {
    auto node = buildWithWaveform(input, frequency, depth, waveform);
    // Shares ownership, so waveform() returns the very table passed in, null included.
    node->waveform_ = waveform;
    return node;
}
