/*
 * Defines the kernel factory that the metal bar unit takes as its template argument.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/MetalBar/VLMetalBarDSP.hpp"

VLDSPBase* createMetalBarDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLMetalBarDSP>(channelCount, sampleRate);
}
