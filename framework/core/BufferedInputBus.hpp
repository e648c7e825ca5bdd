#pragma once

#include "platform/audiounit/AUAudioUnitBus.hpp"
#include "platform/audiounit/AURenderPullInputBlock.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <cstdint>
#include <memory>

// An input bus of a first-generation unit with the memory its input is pulled into.
// `createBus` and `allocateBuffer` run on the control thread; the rest on the render thread.
class BufferedInputBus {
public:
    // A new bus in `format` with `maxChannels` channels at most; buffers released.
    std::expected<void, Error> createBus(const AVAudioFormat& format, std::uint32_t maxChannels);
    // A buffer for `maxFrames` frames in the bus's format.
    void allocateBuffer(std::uint32_t maxFrames);
    // Releases the buffer.
    void deallocateBuffer();

    // Points the pull list at the buffer, each byte size min(frames, maxFrames) × 4. Render thread.
    void prepareInputBufferList(std::uint32_t frameCount) noexcept;
    // Pulls the input into the buffer: -10876 without a pull block, else its status. Render thread.
    OSStatus pullUpstream(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                          std::uint32_t frameCount, std::int64_t inputBusNumber,
                          AURenderPullInputBlock pullInputBlock) noexcept;

    std::shared_ptr<AUAudioUnitBus> bus;
    std::uint32_t maxFrames = 0;
    std::shared_ptr<AVAudioPCMBuffer> pcmBuffer;
    AudioBufferList originalAudioBufferList;             // the buffer's list as made
    AudioBufferList* mutableAudioBufferList = nullptr;   // handed to the pull block
};

// An output bus of a first-generation unit that lends its memory to outputs without any.
class BufferedOutputBus : public BufferedInputBus {
public:
    // Gives every buffer of `outBufferList` the bus's channel count and frames × 4 bytes, and
    // its own memory where a buffer has none; zero-fills when asked. Render thread.
    void prepareOutputBufferList(AudioBufferList* outBufferList, std::uint32_t frameCount, bool zeroFill) noexcept;
};
