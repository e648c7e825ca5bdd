/*
 * Makes the pitch shifter's kernel through the shared kernel factory.
 */
#include "framework/Common/Nodes/Effects/PitchShifter/VLPitchShifterDSP.hpp"

VLDSPBase* createPitchShifterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPitchShifterDSP>(channelCount, sampleRate);
}
