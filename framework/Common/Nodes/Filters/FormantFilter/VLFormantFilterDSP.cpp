/*
 * Builds the formant filter kernel through `makeNodeDSP`, returned as `VLDSPBase`.
 */
#include "framework/Common/Nodes/Filters/FormantFilter/VLFormantFilterDSP.hpp"

VLDSPBase* createFormantFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLFormantFilterDSP>(channelCount, sampleRate);
}
