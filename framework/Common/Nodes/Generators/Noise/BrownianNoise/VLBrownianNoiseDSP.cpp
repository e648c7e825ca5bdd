/*
 * Supplies the factory for the Brownian noise unit's kernel.
 */
#include "framework/Common/Nodes/Generators/Noise/BrownianNoise/VLBrownianNoiseDSP.hpp"

// The result is an owning raw pointer to the base kernel type.
VLDSPBase* createBrownianNoiseDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLBrownianNoiseDSP>(channelCount, sampleRate);
}
