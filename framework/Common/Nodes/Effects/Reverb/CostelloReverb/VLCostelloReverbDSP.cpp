/*
 * Instantiates the Costello kernel through the shared factory template, returned as its base type.
 */
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverbDSP.hpp"

VLDSPBase* createCostelloReverbDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLCostelloReverbDSP>(channelCount, sampleRate);
}
