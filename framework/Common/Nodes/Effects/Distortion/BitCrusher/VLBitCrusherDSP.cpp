/*
 * Makes the bit crusher's kernel for the unit's template to use.
 */
#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusherDSP.hpp"

VLDSPBase* createBitCrusherDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLBitCrusherDSP>(channelCount, sampleRate);
}
