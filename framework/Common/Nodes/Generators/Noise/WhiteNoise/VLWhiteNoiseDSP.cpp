/*
 * Builds the white noise kernel and returns it as the base type.
 */
#include "framework/Common/Nodes/Generators/Noise/WhiteNoise/VLWhiteNoiseDSP.hpp"

VLDSPBase* createWhiteNoiseDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLWhiteNoiseDSP>(channelCount, sampleRate);
}
