/*
 * Keeps a bus together with the sample memory used for it. `createBus` comes first, then
 * `allocateBuffer` in that bus's format, and after that the render thread may pull or prepare
 * lists. Two lists describe the same memory: a saved copy that stays as made, and the working one
 * handed out each cycle and restored from the copy.
 */
#include "framework/core/BufferedInputBus.hpp"

#include <algorithm>
#include <cstring>

std::expected<void, Error> BufferedInputBus::createBus(const AVAudioFormat& format, std::uint32_t maxChannels) {
    // The memory goes first because it was made for the old bus's format. If the new bus cannot be
    // made, the old one stays, but without a buffer.
    deallocateBuffer();
    auto made = AUAudioUnitBus::create(format);
    if (!made) return std::unexpected(made.error());
    bus = *made;
    bus->setMaximumChannelCount(maxChannels);
    return {};
}

void BufferedInputBus::allocateBuffer(std::uint32_t frames) {
    maxFrames = frames;
    pcmBuffer = AVAudioPCMBuffer::create(bus ? std::optional(bus->format()) : std::nullopt, frames);
    if (!pcmBuffer) {
        // With the working list null, `prepareInputBufferList` does nothing and `pullUpstream`
        // reports an error.
        mutableAudioBufferList = nullptr;
        originalAudioBufferList = AudioBufferList{};
        return;
    }
    pcmBuffer->setFrameLength(frames);
    originalAudioBufferList = pcmBuffer->audioBufferList();
    mutableAudioBufferList = &pcmBuffer->mutableAudioBufferList();
}

void BufferedInputBus::deallocateBuffer() {
    maxFrames = 0;
    pcmBuffer.reset();
    originalAudioBufferList = AudioBufferList{};
    mutableAudioBufferList = nullptr;
}

void BufferedInputBus::prepareInputBufferList(std::uint32_t frameCount) noexcept {
    if (mutableAudioBufferList == nullptr) return;
    const std::uint32_t bytes = std::min(frameCount, maxFrames) * static_cast<std::uint32_t>(sizeof(float));
    // A pull block may put its own pointers and sizes into the list, so everything is restored
    // before each pull. With room for 512 frames, a request for 256 gives 1024 bytes per buffer.
    mutableAudioBufferList->mNumberBuffers = originalAudioBufferList.mNumberBuffers;
    for (std::uint32_t i = 0; i < originalAudioBufferList.mNumberBuffers; ++i) {
        mutableAudioBufferList->mBuffers[i].mNumberChannels = originalAudioBufferList.mBuffers[i].mNumberChannels;
        mutableAudioBufferList->mBuffers[i].mData = originalAudioBufferList.mBuffers[i].mData;
        mutableAudioBufferList->mBuffers[i].mDataByteSize = bytes;
    }
}

OSStatus BufferedInputBus::pullUpstream(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                                        std::uint32_t frameCount, std::int64_t inputBusNumber,
                                        AURenderPullInputBlock pullInputBlock) noexcept {
    if (!pullInputBlock) return AUStatus::noConnection;
    // A missing buffer gives the same error as too many frames. The check comes before the size is
    // clamped, so an oversized request is refused and not cut short.
    if (mutableAudioBufferList == nullptr || frameCount > maxFrames) return AUStatus::tooManyFramesToProcess;
    prepareInputBufferList(frameCount);
    return pullInputBlock(actionFlags, timestamp, frameCount, inputBusNumber, mutableAudioBufferList);
}

void BufferedOutputBus::prepareOutputBufferList(AudioBufferList* outBufferList, std::uint32_t frameCount,
                                                bool zeroFill) noexcept {
    const std::uint32_t frames = std::min(frameCount, maxFrames);
    const std::uint32_t bytes = frames * static_cast<std::uint32_t>(sizeof(float));
    for (std::uint32_t i = 0; i < outBufferList->mNumberBuffers; ++i) {
        AudioBuffer& buffer = outBufferList->mBuffers[i];
        // Buffers beyond the bus's own count as one channel and are lent no memory. With two
        // buffers here and three in the list, a third without memory stays null and is skipped by
        // the zero fill.
        const bool ours = i < originalAudioBufferList.mNumberBuffers;
        buffer.mNumberChannels = ours ? originalAudioBufferList.mBuffers[i].mNumberChannels : 1;
        buffer.mDataByteSize = bytes;
        if (buffer.mData == nullptr && ours) buffer.mData = originalAudioBufferList.mBuffers[i].mData;
        if (zeroFill && buffer.mData != nullptr) std::memset(buffer.mData, 0, bytes);
    }
}
