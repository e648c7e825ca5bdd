/*
 * Builds the high-shelf equaliser kernel through `makeNodeDSP` and returns it as `VLDSPBase`.
 */
#include "framework/Common/Nodes/Filters/HighShelfParametricEqualizerFilter/VLHighShelfParametricEqualizerFilterDSP.hpp"

VLDSPBase* createHighShelfParametricEqualizerFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLHighShelfParametricEqualizerFilterDSP>(channelCount, sampleRate);
}
