#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A list of non-interleaved 32-bit float buffers, one per channel, as the
// engine and the units pass audio between each other.
//
// The list is a fixed-size value: it never allocates, so it can be built,
// copied and filled on the render thread. It does not own the samples it
// points at; `AVAudioPCMBuffer` and the engine's render plan own them.

// One channel's samples. `mData` points at `mDataByteSize / sizeof(float)` floats.
struct AudioBuffer {
    std::uint32_t mNumberChannels = 1;
    std::uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

// Up to `kMaxBuffers` channel buffers.
struct AudioBufferList {
    static constexpr std::uint32_t kMaxBuffers = 16;

    std::uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[kMaxBuffers] = {};

    // The samples of channel `index`, or nullptr past the last buffer. Any thread.
    float* channel(std::uint32_t index) const noexcept {
        return index < mNumberBuffers ? static_cast<float*>(mBuffers[index].mData) : nullptr;
    }

    // Frames each buffer holds (the smallest byte size over the buffers). Any thread.
    std::uint32_t frameCapacity() const noexcept {
        if (mNumberBuffers == 0) return 0;
        std::uint32_t bytes = mBuffers[0].mDataByteSize;
        for (std::uint32_t i = 1; i < mNumberBuffers; ++i)
            if (mBuffers[i].mDataByteSize < bytes) bytes = mBuffers[i].mDataByteSize;
        return bytes / static_cast<std::uint32_t>(sizeof(float));
    }

    // Sets every buffer's byte size to hold `frames` floats. Any thread.
    void setFrameLength(std::uint32_t frames) noexcept {
        for (std::uint32_t i = 0; i < mNumberBuffers; ++i)
            mBuffers[i].mDataByteSize = frames * static_cast<std::uint32_t>(sizeof(float));
    }

    // Writes zeros into the first `frames` samples of every buffer. Any thread.
    void clear(std::uint32_t frames) const noexcept {
        for (std::uint32_t i = 0; i < mNumberBuffers; ++i)
            if (mBuffers[i].mData) std::memset(mBuffers[i].mData, 0, frames * sizeof(float));
    }
};

namespace platform {

// Copies `frames` samples of `from` into `to`. Channels map one to one; a
// one-channel source feeds every destination channel; a destination channel
// beyond the source's channels receives the source's last channel. Render thread.
inline void copyAudioBufferList(const AudioBufferList& from, const AudioBufferList& to,
                                std::uint32_t frames) noexcept {
    if (from.mNumberBuffers == 0) {
        to.clear(frames);
        return;
    }
    for (std::uint32_t c = 0; c < to.mNumberBuffers; ++c) {
        const std::uint32_t sc = c < from.mNumberBuffers ? c : from.mNumberBuffers - 1;
        float* dst = to.channel(c);
        const float* src = from.channel(sc);
        if (dst && src && dst != src) std::memcpy(dst, src, frames * sizeof(float));
    }
}

} // namespace platform
