/*
 * Supplies the factory with which the phaser's unit makes its kernel.
 */
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaserDSP.hpp"

VLDSPBase* createPhaserDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPhaserDSP>(channelCount, sampleRate);
}
