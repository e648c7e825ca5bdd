/*
 * Builds the Korg low-pass kernel through `makeNodeDSP`, returned as `VLDSPBase`.
 */
#include "framework/Common/Nodes/Filters/KorgLowPassFilter/VLKorgLowPassFilterDSP.hpp"

VLDSPBase* createKorgLowPassFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLKorgLowPassFilterDSP>(channelCount, sampleRate);
}
