#pragma once

#include "framework/core/BufferedAudioUnit.hpp"
#include "platform/audiounit/AUAudioUnitBus.hpp"

#include <expected>

// Steps that older-kind units with one input bus and a kernel of their own share.

// Refuses with -10875 when the output and input buses differ in channel count; otherwise
// the base allocation of `unit`, then `kernel.init` with the output bus's format. Control
// thread.
template <class Kernel>
std::expected<void, Error> allocateWithMatchingChannels(BufferedAudioUnit& unit, Kernel& kernel) {
    constexpr OSStatus kFailedInitialization = -10875;
    if ((*unit.outputBusses())[0]->format().channelCount() != (*unit.inputBusses())[0]->format().channelCount())
        return std::unexpected(Error::withStatus(kFailedInitialization));
    if (auto base = unit.BufferedAudioUnit::allocateRenderResources(); !base) return base;
    const auto& format = (*unit.outputBusses())[0]->format();
    kernel.init(static_cast<int>(format.channelCount()), format.sampleRate());
    return {};
}

// The cycle of such a unit: the kernel takes the input and output lists, then runs its event
// loop over the cycle. The block runs on the render thread.
template <class Kernel>
VLProcessEventsBlock kernelProcessEventsBlock(Kernel* kernel) {
    return [kernel](AudioBufferList* in, AudioBufferList* out, const AudioTimeStamp* timestamp,
                    AUAudioFrameCount frameCount, const AURenderEvent* events) {
        kernel->setBuffers(in, out);
        kernel->processWithEvents(timestamp, frameCount, events);
    };
}
