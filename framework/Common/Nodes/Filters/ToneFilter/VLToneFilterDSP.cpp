/*
 * Supplies the factory that the tone unit's template takes as its kernel maker.
 */
#include "framework/Common/Nodes/Filters/ToneFilter/VLToneFilterDSP.hpp"

VLDSPBase* createToneFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLToneFilterDSP>(channelCount, sampleRate);
}
