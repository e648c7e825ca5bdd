/*
 * Supplies the factory through which the audio unit alias gets Moog-ladder kernels.
 */
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadderDSP.hpp"

VLDSPBase* createMoogLadderDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLMoogLadderDSP>(channelCount, sampleRate);
}
