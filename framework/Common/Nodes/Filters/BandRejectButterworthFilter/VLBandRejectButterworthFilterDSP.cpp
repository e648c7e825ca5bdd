/*
 * Builds the Butterworth band-reject kernel through the shared `makeNodeDSP` and returns it as
 * `VLDSPBase`.
 */
#include "framework/Common/Nodes/Filters/BandRejectButterworthFilter/VLBandRejectButterworthFilterDSP.hpp"

VLDSPBase* createBandRejectButterworthFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLBandRejectButterworthFilterDSP>(channelCount, sampleRate);
}
