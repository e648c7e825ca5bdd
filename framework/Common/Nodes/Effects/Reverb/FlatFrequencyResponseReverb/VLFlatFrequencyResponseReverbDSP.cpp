/*
 * Instantiates the all-pass reverb kernel through the shared factory template, returned as its
 * base type.
 */
#include "framework/Common/Nodes/Effects/Reverb/FlatFrequencyResponseReverb/VLFlatFrequencyResponseReverbDSP.hpp"

VLDSPBase* createFlatFrequencyResponseReverbDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLFlatFrequencyResponseReverbDSP>(channelCount, sampleRate);
}
