/*
 * Defines the kernel factory that the band-pass unit takes as a template argument.
 */
#include "framework/Common/Nodes/Filters/BandPassButterworthFilter/VLBandPassButterworthFilterDSP.hpp"

VLDSPBase* createBandPassButterworthFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLBandPassButterworthFilterDSP>(channelCount, sampleRate);
}
