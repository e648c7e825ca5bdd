/*
 * Binds the TB-303 kernel type to the factory its audio unit alias names.
 */
#include "framework/Common/Nodes/Filters/RolandTB303Filter/VLRolandTB303FilterDSP.hpp"

VLDSPBase* createRolandTB303FilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLRolandTB303FilterDSP>(channelCount, sampleRate);
}
