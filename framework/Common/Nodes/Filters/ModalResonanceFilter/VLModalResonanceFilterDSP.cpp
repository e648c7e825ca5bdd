/*
 * Binds the modal resonance kernel type to the factory its audio unit alias names.
 */
#include "framework/Common/Nodes/Filters/ModalResonanceFilter/VLModalResonanceFilterDSP.hpp"

VLDSPBase* createModalResonanceFilterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLModalResonanceFilterDSP>(channelCount, sampleRate);
}
