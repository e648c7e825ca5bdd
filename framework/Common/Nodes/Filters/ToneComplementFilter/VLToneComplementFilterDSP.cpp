/*
 * Supplies the factory that the tone-complement unit's template takes as its kernel maker.
 */
#include "framework/Common/Nodes/Filters/ToneComplementFilter/VLToneComplementFilterDSP.hpp"

VLDSPBase* createToneComplementFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLToneComplementFilterDSP>(channelCount, sampleRate);
}
