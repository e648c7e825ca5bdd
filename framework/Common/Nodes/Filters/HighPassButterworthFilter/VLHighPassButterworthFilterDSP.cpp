/*
 * Builds the Butterworth high-pass kernel through `makeNodeDSP` and returns it as `VLDSPBase`.
 */
#include "framework/Common/Nodes/Filters/HighPassButterworthFilter/VLHighPassButterworthFilterDSP.hpp"

VLDSPBase* createHighPassButterworthFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLHighPassButterworthFilterDSP>(channelCount, sampleRate);
}
