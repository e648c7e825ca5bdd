/*
 * Makes the comb-filter kernel through the shared kernel factory.
 */
#include "framework/Common/Nodes/Effects/Reverb/CombFilterReverb/VLCombFilterReverbDSP.hpp"

VLDSPBase* createCombFilterReverbDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLCombFilterReverbDSP>(channelCount, sampleRate);
}
