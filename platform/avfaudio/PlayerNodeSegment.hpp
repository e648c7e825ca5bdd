#pragma once

#include "platform/avfaudio/AVAudioTypes.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AVAudioFile;
class AVAudioPCMBuffer;

namespace platform {

// The frames of one scheduled file segment on their way from the disk to a player
// node's render: a ring of decoded frames that a reading thread fills ahead of the
// render side, which only copies out of it.
//
// The ring holds the whole segment when it fits in `capacity` frames; otherwise it
// holds a window that the reader keeps ahead of the read position. Reading uses a file
// object of its own, so the caller's file stays free for its own thread.
class PlayerNodeSegment {
public:
    // A segment of `frameCount` frames of `file` from `startingFrame`, with a ring of at
    // most `capacity` frames; null when the file cannot be opened again. Control thread.
    static std::unique_ptr<PlayerNodeSegment> create(const AVAudioFile& file, AVAudioFramePosition startingFrame,
                                                     AVAudioFrameCount frameCount, AVAudioFrameCount capacity);
    ~PlayerNodeSegment();

    AVAudioFrameCount frameCount() const noexcept { return frameCount_; }
    std::uint32_t channelCount() const noexcept { return channels_; }

    // Reads ahead until the ring is full or `target` frames past the read position are
    // held, whichever comes first; returns whether it read anything. Reading thread or
    // control thread, one at a time.
    bool fill(AVAudioFrameCount target);
    // Whether every frame has been read from the file. Any thread.
    bool readCompletely() const noexcept { return written_.load(std::memory_order_acquire) >= frameCount_; }

    // Frames ready to copy. Render thread.
    AVAudioFrameCount available() const noexcept {
        return static_cast<AVAudioFrameCount>(written_.load(std::memory_order_acquire) - consumed_);
    }
    // The ring position of the next frame and the frames before the ring wraps. Render thread.
    const float* channel(std::uint32_t c) const noexcept { return ring_.data() + std::size_t{c} * capacity_; }
    std::size_t readIndex() const noexcept { return static_cast<std::size_t>(consumed_ % capacity_); }
    std::size_t capacity() const noexcept { return capacity_; }
    // Marks `frames` frames as copied. Render thread.
    void consume(AVAudioFrameCount frames) noexcept {
        consumed_ += frames;
        consumedShared_.store(consumed_, std::memory_order_release);
    }

private:
    PlayerNodeSegment() = default;

    std::shared_ptr<AVAudioFile> reader_;
    AVAudioFramePosition start_ = 0;
    AVAudioFrameCount frameCount_ = 0;
    std::uint32_t channels_ = 0;
    std::size_t capacity_ = 1;
    std::vector<float> ring_;     // channel c at [c * capacity_]
    std::shared_ptr<AVAudioPCMBuffer> chunk_; // the reader's staging area
    std::atomic<std::uint64_t> written_{0};
    std::uint64_t consumed_ = 0;  // render side
    std::atomic<std::uint64_t> consumedShared_{0};
};

} // namespace platform
