/*
 * Keeps the module layer's data record alive with the kernel and drives derived kernels one sample
 * at a time. `init` has to run before a `processSample` that uses `sp`; `process` goes through the
 * channels of one frame before it moves to the next.
 */
#include "framework/core/VLSoundpipeDSPBase.hpp"

VLSoundpipeDSPBase::~VLSoundpipeDSPBase() { sp_destroy(&sp); }

void VLSoundpipeDSPBase::init(int channels, double rate) noexcept {
    VLDSPBase::init(channels, rate);
    if (sp == nullptr) sp_createn(&sp, channels >= 1 && channels <= SP_MAX_CHANNELS ? channels : 1);
    // Creation can leave `sp` null, so the fields are written only behind this check.
    if (sp != nullptr) {
        sp->sr = static_cast<int>(rate);
        sp->nchan = channels;
    }
}

void VLSoundpipeDSPBase::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const in = inBufferListPtr;
    AudioBufferList* const out = outBufferListPtr;
    if (out == nullptr || frameCount == 0) return;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const std::uint32_t f = bufferOffset + i;
        // Read once per frame: a start or stop takes effect inside a buffer, and the channels of
        // one frame agree on it.
        const bool started = isStarted.load(std::memory_order_relaxed);
        for (int c = 0; c < channelCount; ++c) {
            const auto channel = static_cast<std::uint32_t>(c);
            float* outSample = out->channel(channel);
            if (outSample == nullptr) break;
            outSample += f;
            // A kernel without input (a generator) reads silence.
            float silence = 0.0f;
            float* inSample = in != nullptr && in->channel(channel) != nullptr ? in->channel(channel) + f
                                                                               : &silence;
            if (started) {
                processSample(c, inSample, outSample);
            } else {
                *outSample = *inSample;
            }
        }
    }
}
