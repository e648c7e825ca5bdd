#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFluteDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

std::unique_ptr<stk::Flute> makeFluteInstrument(double sampleRate) {
    VLRawWaves::prepareRate(sampleRate);
    return std::make_unique<stk::Flute>(100.0);
}

VLDSPBase* createFluteDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLFluteDSP>(channelCount, sampleRate);
}
