/*
 * Supplies the flat-frequency-response reverb node's component description, built once on first
 * use, and its factory, which leaves checking the loop duration to `buildLooped`.
 */
#include "framework/Common/Nodes/Effects/Reverb/FlatFrequencyResponseReverb/VLFlatFrequencyResponseReverb.hpp"

const AudioComponentDescription& VLFlatFrequencyResponseReverb::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("alps");
    return description;
}

std::shared_ptr<VLFlatFrequencyResponseReverb> VLFlatFrequencyResponseReverb::create(const std::shared_ptr<VLOutput>& input,
                                                               double reverbDuration, double loopDuration) {
    return buildLooped(input, reverbDuration, loopDuration);
}
