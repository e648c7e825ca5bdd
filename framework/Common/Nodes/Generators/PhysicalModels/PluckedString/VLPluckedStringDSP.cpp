/*
 * Defines the kernel factory that the plucked string unit takes as its template argument.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedStringDSP.hpp"

VLDSPBase* createPluckedStringDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPluckedStringDSP>(channelCount, sampleRate);
}
