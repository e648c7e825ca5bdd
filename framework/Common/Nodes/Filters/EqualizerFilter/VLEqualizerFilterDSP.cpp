/*
 * Builds the band equaliser kernel through `makeNodeDSP` and returns it as `VLDSPBase`.
 */
#include "framework/Common/Nodes/Filters/EqualizerFilter/VLEqualizerFilterDSP.hpp"

VLDSPBase* createEqualizerFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLEqualizerFilterDSP>(channelCount, sampleRate);
}
