/*
 * Builds the drip kernel through the shared `makeNodeDSP` helper.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDripDSP.hpp"

VLDSPBase* createDripDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLDripDSP>(channelCount, sampleRate);
}
