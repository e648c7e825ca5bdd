#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFluteDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

std::unique_ptr<stk::Flute> makeFluteInstrument(double sampleRate) {
    VLRawWaves::prepareRate(sampleRate);
    auto instrument = std::make_unique<stk::Flute>(100.0);
    VLRawWaves::seedNoise();
    return instrument;
}

VLDSPBase* createFluteDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLFluteDSP>(channelCount, sampleRate);
}
