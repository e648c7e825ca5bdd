/*
 * Builds guitar processor nodes from six starting values, with a component description made once
 * on first use.
 */
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessor.hpp"

const AudioComponentDescription& VLBrontalGuitarProcessor::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("dlrh");
    return description;
}

std::shared_ptr<VLBrontalGuitarProcessor> VLBrontalGuitarProcessor::create(const std::shared_ptr<VLOutput>& input,
                                                                           double preGain, double postGain,
                                                                           double lowGain, double midGain,
                                                                           double highGain, double distortion) {
    // The list is positional and follows the parameter addresses, from 0 for preGain to 5 for
    // distortion; swapping two entries would set the wrong parameters.
    return build(input, {preGain, postGain, lowGain, midGain, highGain, distortion});
}
