/*
 * Binds the string resonator kernel type to the factory its audio unit alias names.
 */
#include "framework/Common/Nodes/Filters/StringResonator/VLStringResonatorDSP.hpp"

VLDSPBase* createStringResonatorDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLStringResonatorDSP>(channelCount, sampleRate);
}
