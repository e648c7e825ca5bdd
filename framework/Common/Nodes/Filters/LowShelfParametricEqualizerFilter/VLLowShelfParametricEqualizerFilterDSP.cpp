/*
 * Binds the low-shelf equaliser kernel type to the shared kernel maker, under the name its audio
 * unit alias uses.
 */
#include "framework/Common/Nodes/Filters/LowShelfParametricEqualizerFilter/VLLowShelfParametricEqualizerFilterDSP.hpp"

VLDSPBase* createLowShelfParametricEqualizerFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLLowShelfParametricEqualizerFilterDSP>(channelCount, sampleRate);
}
