/*
 * Creates the tanh distortion kernel, the factory its audio unit type names.
 */
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortionDSP.hpp"

VLDSPBase* createTanhDistortionDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLTanhDistortionDSP>(channelCount, sampleRate);
}
