/*
 * Drives one Soundpipe balance follower over the buffer lists set for the cycle, or copies the
 * signal when stopped. The follower is replaced on each init and its state carries over between
 * process calls.
 */
#include "framework/Common/Nodes/Mixing/Balancer/VLBalancerDSPKernel.hpp"

#include <algorithm>

VLBalancerDSPKernel::~VLBalancerDSPKernel() { sp_bal_destroy(&bal); }

void VLBalancerDSPKernel::init(int channelCount, double rate) noexcept
{
    VLSoundpipeKernel::init(channelCount, rate);
    // Written before sp_bal_init, which derives the follower's smoothing from this rate.
    if (sp != nullptr) sp->sr = static_cast<int>(rate);
    sp_bal_destroy(&bal);
    if (sp_bal_create(&bal) == SP_OK) sp_bal_init(sp, bal);
}

void VLBalancerDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept
{
    AudioBufferList* const out = outBufferListPtr;
    const AudioBufferList* const in = inBufferListPtr;
    const AudioBufferList* const comp = compBufferListPtr;
    if (frameCount == 0 || out == nullptr || in == nullptr) return;
    // A negative channel count becomes 0 first; converted directly, -1 would turn into 4294967295.
    const std::uint32_t count = std::min({out->mNumberBuffers, in->mNumberBuffers,
                                          static_cast<std::uint32_t>(std::max(channels, 0))});
    const std::uint32_t compChannels = comp != nullptr ? comp->mNumberBuffers : 0;
    // Read once, so a stop during the call takes effect at the next one.
    const bool balancing = started.load(std::memory_order_relaxed) && bal != nullptr;
    const float silence = 0.0f;
    // Frames must stay the outer loop: the channels share the follower's state, so swapping the
    // loops changes the result.
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const std::uint32_t f = bufferOffset + i;
        for (std::uint32_t c = 0; c < count; ++c) {
            const float* inSample = in->channel(c) + f;
            float* outSample = out->channel(c) + f;
            if (!balancing) {
                *outSample = *inSample;
                continue;
            }
            const float* compSample = compChannels == 0 ? &silence : comp->channel(std::min(c, compChannels - 1)) + f;
            sp_bal_compute(sp, bal, inSample, compSample, outSample);
        }
    }
}
