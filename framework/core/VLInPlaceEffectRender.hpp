#pragma once

#include "framework/core/BufferedInputBus.hpp"

#include <algorithm>
#include <cstdint>

// The render of a first-generation effect unit: pulls its input into `inputBus`, lets an
// output without buffers of its own render in place over the input, and runs `kernel` with
// the cycle's events. Render thread.
template <class Kernel>
OSStatus renderInPlaceEffect(BufferedInputBus& inputBus, Kernel& kernel, AudioUnitRenderActionFlags* flags,
                             const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount, AudioBufferList* output,
                             const AURenderEvent* events, AURenderPullInputBlock pullInput) noexcept {
    if (const OSStatus status = inputBus.pullUpstream(flags, timestamp, frameCount, 0, pullInput); status != noErr)
        return status;
    AudioBufferList* input = inputBus.mutableAudioBufferList;
    if (output->mBuffers[0].mData == nullptr) {
        for (std::uint32_t c = 0; c < std::min(output->mNumberBuffers, input->mNumberBuffers); ++c)
            output->mBuffers[c].mData = input->mBuffers[c].mData;
    }
    kernel.setBuffers(input, output);
    kernel.processWithEvents(timestamp, frameCount, events);
    return noErr;
}
