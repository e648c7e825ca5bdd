/*
 * Streams part of an audio file through a ring with one writer and one reader. create() opens a
 * separate reader and sizes the ring, then fill() decodes chunks into it while the render side
 * copies out and calls consume(). Both sides keep running frame totals: their difference is what
 * the ring holds, and a total modulo the capacity is a ring position.
 */
#include "platform/avfaudio/PlayerNodeSegment.hpp"

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr AVAudioFrameCount kChunkFrames = 16384;
}

std::unique_ptr<PlayerNodeSegment> PlayerNodeSegment::create(const AVAudioFile& file,
                                                             AVAudioFramePosition startingFrame,
                                                             AVAudioFrameCount frameCount,
                                                             AVAudioFrameCount capacity) {
    auto reader = AVAudioFile::forReading(file.url());
    if (!reader) return nullptr;
    std::unique_ptr<PlayerNodeSegment> segment(new PlayerNodeSegment());
    segment->reader_ = std::move(*reader);
    // A negative start moves to frame 0 without shortening the segment.
    segment->start_ = std::max<AVAudioFramePosition>(0, startingFrame);
    segment->frameCount_ = frameCount;
    segment->channels_ = std::max<std::uint32_t>(1, segment->reader_->processingFormat().channelCount());
    // At least one frame, since positions are taken modulo the capacity, even for an empty
    // segment.
    segment->capacity_ = std::max<std::size_t>(1, std::min<std::size_t>(capacity, frameCount));
    segment->ring_.assign(segment->capacity_ * segment->channels_, 0.0f);
    segment->chunk_ = AVAudioPCMBuffer::create(segment->reader_->processingFormat(), kChunkFrames);
    if (!segment->chunk_) return nullptr;
    segment->reader_->setFramePosition(segment->start_);
    return segment;
}

PlayerNodeSegment::~PlayerNodeSegment() = default;

bool PlayerNodeSegment::fill(AVAudioFrameCount target) {
    bool read = false;
    for (;;) {
        const std::uint64_t written = written_.load(std::memory_order_relaxed);
        // Pairs with the release in consume(): frames counted as consumed have been copied out, so
        // their slots may be overwritten.
        const std::uint64_t consumed = consumedShared_.load(std::memory_order_acquire);
        const std::uint64_t held = written - consumed;
        // The target is checked only between chunks, so a call may read past it.
        if (written >= frameCount_ || held >= capacity_ || held >= target) return read;
        const std::uint64_t room = std::min<std::uint64_t>(capacity_ - held, frameCount_ - written);
        const auto want = static_cast<AVAudioFrameCount>(std::min<std::uint64_t>(room, kChunkFrames));
        chunk_->setFrameLength(0);
        const bool ok = reader_->readIntoBuffer(*chunk_, want).has_value();
        AVAudioFrameCount got = ok ? chunk_->frameLength() : 0;
        // A failed read lands here too. Counting the silence as written lets the total reach
        // frameCount_, so the loop ends and readCompletely() turns true.
        if (got == 0) {
            // A file shorter than its segment: what it lacks plays as silence.
            chunk_->setFrameLength(want);
            for (std::uint32_t c = 0; c < chunk_->channelCount(); ++c)
                std::memset(chunk_->floatChannelData()[c], 0, want * sizeof(float));
            got = want;
        }
        for (std::uint32_t c = 0; c < channels_; ++c) {
            const float* from = chunk_->floatChannelData()[std::min(c, chunk_->channelCount() - 1)];
            float* ring = ring_.data() + std::size_t{c} * capacity_;
            std::size_t at = static_cast<std::size_t>(written % capacity_);
            std::size_t done = 0;
            while (done < got) {
                // Splits the copy at the ring's end: with capacity 48000, 5000 frames from
                // position 47000 go as 1000, then 4000 from slot 0.
                const std::size_t run = std::min<std::size_t>(got - done, capacity_ - at);
                std::memcpy(ring + at, from + done, run * sizeof(float));
                done += run;
                at = 0;
            }
        }
        // Published only after every channel is copied, so the render side never counts frames
        // still being written.
        written_.store(written + got, std::memory_order_release);
        read = true;
    }
}

} // namespace platform
