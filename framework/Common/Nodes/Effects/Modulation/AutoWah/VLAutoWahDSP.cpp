/*
 * Supplies the factory with which the auto-wah's unit makes its kernel.
 */
#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWahDSP.hpp"

VLDSPBase* createAutoWahDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLAutoWahDSP>(channelCount, sampleRate);
}
