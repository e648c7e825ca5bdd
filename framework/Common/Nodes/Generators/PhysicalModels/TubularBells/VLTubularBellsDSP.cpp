/*
 * Builds the tubular bells kernel and the STK instrument it plays.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/TubularBells/VLTubularBellsDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

std::unique_ptr<stk::TubeBell> makeTubularBellsInstrument(double sampleRate) {
    // Must come first: the TubeBell constructor loads its waves from STK's raw wave path.
    VLRawWaves::prepare(VLRawWaves::Set::frequencyModulation, sampleRate);
    return std::make_unique<stk::TubeBell>();
}

VLDSPBase* createTubularBellsDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLTubularBellsDSP>(channelCount, sampleRate);
}
