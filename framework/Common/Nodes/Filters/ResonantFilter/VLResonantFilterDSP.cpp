/*
 * Supplies the factory through which the audio unit alias gets resonant filter kernels.
 */
#include "framework/Common/Nodes/Filters/ResonantFilter/VLResonantFilterDSP.hpp"

VLDSPBase* createResonantFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLResonantFilterDSP>(channelCount, sampleRate);
}
