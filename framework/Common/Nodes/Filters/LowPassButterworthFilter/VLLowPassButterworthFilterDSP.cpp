/*
 * Turns the Butterworth low-pass kernel type into a plain function, which the audio unit alias
 * takes as a template argument.
 */
#include "framework/Common/Nodes/Filters/LowPassButterworthFilter/VLLowPassButterworthFilterDSP.hpp"

VLDSPBase* createLowPassButterworthFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLLowPassButterworthFilterDSP>(channelCount, sampleRate);
}
