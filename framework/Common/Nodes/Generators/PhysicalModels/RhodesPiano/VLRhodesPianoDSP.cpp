/*
 * Builds the electric piano kernel and the STK instrument it plays.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/RhodesPiano/VLRhodesPianoDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

std::unique_ptr<stk::Rhodey> makeRhodesPianoInstrument(double sampleRate) {
    // Must come first: the Rhodey constructor loads its waves from STK's raw wave path.
    VLRawWaves::prepare(VLRawWaves::Set::frequencyModulation, sampleRate);
    return std::make_unique<stk::Rhodey>();
}

VLDSPBase* createRhodesPianoDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLRhodesPianoDSP>(channelCount, sampleRate);
}
