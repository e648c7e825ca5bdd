/*
 * Adds a thread-safe clear to the paired-module kernel, which does the actual rendering.
 */
#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelayDSP.hpp"

void VLVariableDelayDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    // The module is tested first, so without one the request stays pending. Both lines are reset
    // before any frame is rendered.
    if (first() != nullptr && clearRequested_.exchange(false, std::memory_order_acquire)) {
        sp_vdelay_reset(sp, first());
        sp_vdelay_reset(sp, second());
    }
    Paired::process(frameCount, bufferOffset);
}

VLDSPBase* createVariableDelayDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLVariableDelayDSP>(channelCount, sampleRate);
}
