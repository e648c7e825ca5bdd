/*
 * Defines the factory that the reverb's audio unit takes as a template argument.
 */
#include "framework/Common/Nodes/Effects/Reverb/ZitaReverb/VLZitaReverbDSP.hpp"

VLDSPBase* createZitaReverbDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLZitaReverbDSP>(channelCount, sampleRate);
}
