/*
 * Makes the reverb's kernel through the shared kernel factory.
 */
#include "framework/Common/Nodes/Effects/Reverb/ChowningReverb/VLChowningReverbDSP.hpp"

VLDSPBase* createChowningReverbDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLChowningReverbDSP>(channelCount, sampleRate);
}
