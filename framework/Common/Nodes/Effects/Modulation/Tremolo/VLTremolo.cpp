/*
 * Gives the tremolo unit's description, built on the first call and returned by reference after
 * that, and creates the node through the shared table-modulation builder.
 */
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremolo.hpp"


const AudioComponentDescription& VLTremolo::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("trem");
    return description;
}

std::shared_ptr<VLTremolo> VLTremolo::create(const std::shared_ptr<VLOutput>& input, double frequency, double depth,
                                             const std::shared_ptr<VLTable>& waveform) {
    return buildWithWaveform(input, frequency, depth, waveform);
}
