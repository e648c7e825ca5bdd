/*
 * Supplies the factory that the pink noise unit uses for its kernel.
 */
#include "framework/Common/Nodes/Generators/Noise/PinkNoise/VLPinkNoiseDSP.hpp"

VLDSPBase* createPinkNoiseDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPinkNoiseDSP>(channelCount, sampleRate);
}
