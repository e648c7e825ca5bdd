/*
 * Binds the peaking equaliser kernel type to the shared kernel maker, under the name its audio
 * unit alias uses.
 */
#include "framework/Common/Nodes/Filters/PeakingParametricEqualizerFilter/VLPeakingParametricEqualizerFilterDSP.hpp"

VLDSPBase* createPeakingParametricEqualizerFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPeakingParametricEqualizerFilterDSP>(channelCount, sampleRate);
}
