/*
 * Gives the audio unit template a plain function that makes its kernel.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTractDSP.hpp"

VLDSPBase* createVocalTractDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLVocalTractDSP>(channelCount, sampleRate);
}
