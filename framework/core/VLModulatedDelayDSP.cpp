/*
 * Binds each kernel type to `makeNodeDSP` as a plain function that `VLNodeAudioUnit` can take as
 * its template argument.
 */
#include "framework/core/VLModulatedDelayDSP.hpp"

VLDSPBase* createChorusDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLChorusDSP>(channelCount, sampleRate);
}

VLDSPBase* createFlangerDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLFlangerDSP>(channelCount, sampleRate);
}
