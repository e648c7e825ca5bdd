/*
 * Supplies the factory through which the audio unit alias gets three-pole low-pass kernels.
 */
#include "framework/Common/Nodes/Filters/ThreePoleLowpassFilter/VLThreePoleLowpassFilterDSP.hpp"

VLDSPBase* createThreePoleLowpassFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLThreePoleLowpassFilterDSP>(channelCount, sampleRate);
}
