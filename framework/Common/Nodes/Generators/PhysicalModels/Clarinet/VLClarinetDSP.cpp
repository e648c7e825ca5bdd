/*
 * Builds the STK clarinet and the kernel that plays it.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Clarinet/VLClarinetDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

std::unique_ptr<stk::Clarinet> makeClarinetInstrument(double sampleRate) {
    // STK sizes its delay line from the global sample rate during construction, so the rate comes
    // first.
    VLRawWaves::prepareRate(sampleRate);
    auto instrument = std::make_unique<stk::Clarinet>(100.0);
    VLRawWaves::seedNoise();
    return instrument;
}

VLDSPBase* createClarinetDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLClarinetDSP>(channelCount, sampleRate);
}
