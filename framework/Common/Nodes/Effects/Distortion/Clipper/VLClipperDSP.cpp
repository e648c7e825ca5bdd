/*
 * Creates the clipper kernel behind the base pointer that the clipper's unit works with.
 */
#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipperDSP.hpp"

VLDSPBase* createClipperDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLClipperDSP>(channelCount, sampleRate);
}
