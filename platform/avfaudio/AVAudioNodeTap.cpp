/*
 * Carries rendered audio from the render thread to a tap block through a ring of samples and a
 * parallel ring of per-cycle records. push copies a cycle in and publishes it, run sleeps for a
 * round or until woken, and drain cuts the queued cycles into equal buffers and calls the block.
 * Each ring has one writer and one reader, so four counters that only grow replace a lock. The tap
 * thread holds a reference to its own tap, so letting go of the returned pointer does not end it;
 * stop does.
 */
#include "platform/avfaudio/AVAudioNodeTap.hpp"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace platform {

std::shared_ptr<NodeTap> NodeTap::start(const AVAudioFormat& format, AVAudioFrameCount bufferSize,
                                        AVAudioFrameCount maximumCycleFrames, AVAudioNodeTapBlock block,
                                        AVAudioNodeTapPace pace) {
    std::shared_ptr<NodeTap> tap(new NodeTap(format, bufferSize, maximumCycleFrames, std::move(block), pace));
    tap->thread_ = std::thread([tap] { tap->run(tap); });
    return tap;
}

// The members initialise in the order the class declares them: samples_ is sized from channels_
// and capacity_, so those two must stay declared before it.
NodeTap::NodeTap(const AVAudioFormat& format, AVAudioFrameCount bufferSize, AVAudioFrameCount maximumCycleFrames,
                 AVAudioNodeTapBlock block, AVAudioNodeTapPace pace)
    : format_(format),
      channels_(format.channelCount()),
      bufferSize_(bufferSize),
      // Room for a few delivered buffers and a few cycles, so a tap thread that wakes
      // late still finds every frame.
      capacity_(4 * std::max(bufferSize, maximumCycleFrames)),
      block_(std::move(block)),
      samples_(std::size_t(channels_) * capacity_),
      records_(kRecordCount),
      roundNanoseconds_(roundNanoseconds(format.sampleRate(), bufferSize)),
      wakesWhenHalfFull_(pace == AVAudioNodeTapPace::everyCycle) {
    sem_init(&wake_, 0, 0);
}

NodeTap::~NodeTap() { sem_destroy(&wake_); }

long NodeTap::roundNanoseconds(double sampleRate, AVAudioFrameCount bufferSize) noexcept {
    // Half a delivered buffer's duration, so a buffer leaves at most that late.
    const double seconds = sampleRate > 0 ? 0.5 * bufferSize / sampleRate : kLongestRoundSeconds;
    // For example, 1024 frames at 48000 Hz give about 10.7 ms, while 64 frames would give 0.67 ms
    // and are raised to 2 ms.
    return static_cast<long>(std::clamp(seconds, kShortestRoundSeconds, kLongestRoundSeconds) * 1e9);
}

void NodeTap::push(const AudioBufferList& output, AVAudioFrameCount frames, AVAudioFramePosition sampleTime,
                   std::uint64_t hostTime) noexcept {
    if (frames == 0 || output.mNumberBuffers == 0) return;
    // The render thread is the sole writer of the written counters, so relaxed loads do for them;
    // the acquire loads of the read counters ensure the tap thread has finished copying out of any
    // space reused here.
    const std::uint64_t written = writtenFrames_.load(std::memory_order_relaxed);
    const std::uint64_t read = readFrames_.load(std::memory_order_acquire);
    const std::uint64_t recordsWritten = writtenRecords_.load(std::memory_order_relaxed);
    const std::uint64_t recordsRead = readRecords_.load(std::memory_order_acquire);
    // The counters are never reduced to ring positions, so written minus read is the number of
    // queued frames. A cycle goes in whole or not at all, which keeps samples and records in step.
    if (capacity_ - (written - read) < frames || recordsWritten - recordsRead == kRecordCount) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const AVAudioFrameCount start = static_cast<AVAudioFrameCount>(written % capacity_);
    // The copy splits where the ring ends: with a capacity of 4096, start 4000 and 512 frames, 96
    // go to the end and 416 to the front.
    const AVAudioFrameCount first = std::min(frames, capacity_ - start);
    for (AVAudioChannelCount c = 0; c < channels_; ++c) {
        const float* source = output.channel(std::min<std::uint32_t>(c, output.mNumberBuffers - 1));
        float* ring = samples_.data() + std::size_t(c) * capacity_;
        // A channel without data is written as silence, since the ring still holds samples from an
        // earlier lap.
        if (!source) {
            std::memset(ring + start, 0, first * sizeof(float));
            std::memset(ring, 0, (frames - first) * sizeof(float));
            continue;
        }
        std::memcpy(ring + start, source, first * sizeof(float));
        std::memcpy(ring, source + first, (frames - first) * sizeof(float));
    }
    records_[recordsWritten % kRecordCount] = Record{frames, sampleTime, hostTime};
    writtenFrames_.store(written + frames, std::memory_order_release);
    // Stored last: drain looks at this counter alone to find work, so its release must come after
    // the samples and the record are in place.
    writtenRecords_.store(recordsWritten + 1, std::memory_order_release);
    // At the pace of a device the tap thread's own rounds keep the queue short, so a cycle
    // wakes nobody (a wake is a system call); a cycle that leaves the queue half full, as
    // rendering faster than real time does, wakes the tap thread before cycles drop, unless
    // the tap wants the newest frames only.
    if (!wakesWhenHalfFull_) return;
    if (written + frames - read >= capacity_ / 2 || recordsWritten + 1 - recordsRead >= kRecordCount / 2)
        sem_post(&wake_);
}

// Returns true once the queue is empty and false when the tap is stopping or no buffer can be
// made, which ends the thread. A partly filled buffer stays in pending_ for the next call.
bool NodeTap::drain() {
    while (!stopping_.load(std::memory_order_acquire)) {
        const std::uint64_t recordsRead = readRecords_.load(std::memory_order_relaxed);
        if (recordsRead == writtenRecords_.load(std::memory_order_acquire)) return true;
        const Record record = records_[recordsRead % kRecordCount];
        if (!pending_) {
            pending_ = AVAudioPCMBuffer::create(format_, bufferSize_);
            if (!pending_) return false;
            pending_->setFrameLength(0);
        }
        const AVAudioFrameCount filled = pending_->frameLength();
        // The time is taken when a buffer gets its first frame, which may lie inside a cycle. With
        // cycles of 512 and buffers of 768, the second buffer starts 256 frames into the second
        // cycle, so both times move on by 256 frames.
        if (filled == 0) {
            const double rate = format_.sampleRate();
            const double offsetSeconds = rate > 0 ? recordOffset_ / rate : 0.0;
            pendingTime_ = AVAudioTime::withHostTime(record.hostTime + AVAudioTime::hostTimeForSeconds(offsetSeconds),
                                                     record.sampleTime + recordOffset_, rate);
        }
        const AVAudioFrameCount count = std::min(record.frames - recordOffset_, bufferSize_ - filled);
        const std::uint64_t read = readFrames_.load(std::memory_order_relaxed);
        const AVAudioFrameCount start = static_cast<AVAudioFrameCount>(read % capacity_);
        const AVAudioFrameCount first = std::min(count, capacity_ - start);
        for (AVAudioChannelCount c = 0; c < channels_; ++c) {
            const float* ring = samples_.data() + std::size_t(c) * capacity_;
            float* destination = pending_->floatChannelData()[c] + filled;
            std::memcpy(destination, ring + start, first * sizeof(float));
            std::memcpy(destination + first, ring, (count - first) * sizeof(float));
        }
        // Frees the frames for push only after they are copied out. The record's slot is freed
        // separately, once recordOffset_ has reached the end of its cycle.
        readFrames_.store(read + count, std::memory_order_release);
        recordOffset_ += count;
        if (recordOffset_ == record.frames) {
            recordOffset_ = 0;
            readRecords_.store(recordsRead + 1, std::memory_order_release);
        }
        pending_->setFrameLength(filled + count);
        if (pending_->frameLength() == bufferSize_) {
            // The block gets a buffer the tap no longer refers to, so it may keep it; the next
            // pass allocates a new one.
            auto buffer = std::move(pending_);
            pending_.reset();
            block_(buffer, pendingTime_);
        }
    }
    return false;
}

void NodeTap::run(const std::shared_ptr<NodeTap>& self) {
    (void)self; // keeps the tap alive while its thread runs
    while (!stopping_.load(std::memory_order_acquire)) {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        // sem_clockwait takes an absolute time whose nanoseconds must stay below one second, so
        // the excess is carried into the seconds.
        until.tv_nsec += roundNanoseconds_;
        until.tv_sec += until.tv_nsec / 1'000'000'000;
        until.tv_nsec %= 1'000'000'000;
        // A wake, the round's end or a signal: each drains what is queued.
        (void)sem_clockwait(&wake_, CLOCK_MONOTONIC, &until);
        if (!drain()) break;
    }
}

void NodeTap::stop() {
    // Set before the post, so the thread that the post wakes finds the flag and leaves without
    // waiting out its round.
    stopping_.store(true, std::memory_order_release);
    sem_post(&wake_);
    if (!thread_.joinable()) return;
    // A thread cannot join itself, so a call from the block detaches instead; the reference held
    // by the thread keeps the tap alive until run returns.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

} // namespace platform
