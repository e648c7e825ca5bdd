#pragma once

#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioTime.hpp"
#include "platform/avfaudio/AVAudioTypes.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Receives one tapped buffer of the asked size and the audio time of its first frame. Tap thread.
using AVAudioNodeTapBlock =
    std::function<void(const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime& when)>;

// What a tap's block needs of the cycles rendered faster than its thread's rounds read them.
enum class AVAudioNodeTapPace {
    // Every cycle: one that leaves the queue half full wakes the tap thread before cycles
    // drop (a recorder of an offline render).
    everyCycle,
    // The newest frames only (a plot, a meter): the tap thread reads at its own rate and no
    // cycle ever wakes it, so rendering makes no system call; cycles rendered faster than
    // its rounds read them drop, and are counted, once the queue is full.
    newestFrames,
};

namespace platform {

// A tap on a node's output: the render thread copies each cycle into a bounded
// lock-free queue (a cycle that finds the queue full is dropped and counted), and a
// tap thread of its own assembles buffers of the asked size from the queue and hands
// each to the tap block with the audio time of its first frame. The tap thread looks at
// the queue every half buffer's duration (between 2 and 50 ms); the render thread wakes
// it only when the queue is half full and the tap wants every cycle, so at a device's pace a
// cycle makes no system call, and a tap for the newest frames never costs one.
class NodeTap {
public:
    // Starts a tap that delivers `bufferSize` frames of `format` (non-interleaved
    // float) per block from cycles of at most `maximumCycleFrames` frames. Control thread.
    static std::shared_ptr<NodeTap> start(const AVAudioFormat& format, AVAudioFrameCount bufferSize,
                                          AVAudioFrameCount maximumCycleFrames, AVAudioNodeTapBlock block,
                                          AVAudioNodeTapPace pace = AVAudioNodeTapPace::everyCycle);

    ~NodeTap();
    NodeTap(const NodeTap&) = delete;
    NodeTap& operator=(const NodeTap&) = delete;

    // Queues one rendered cycle; a missing output channel repeats the last one. Render thread.
    void push(const AudioBufferList& output, AVAudioFrameCount frames, AVAudioFramePosition sampleTime,
              std::uint64_t hostTime) noexcept;

    // Ends the tap thread; returns once a block in progress has finished. Called from
    // within the tap block, it returns at once and no further block follows. Any thread
    // but the render thread.
    void stop();

    // Cycles dropped because the queue was full. Any thread.
    std::uint64_t droppedCycleCount() const noexcept { return dropped_.load(std::memory_order_relaxed); }

    // Frames the queue holds. Any thread.
    AVAudioFrameCount queueFrames() const noexcept { return capacity_; }

    // Buffer size the tap delivers. Any thread.
    AVAudioFrameCount bufferSize() const noexcept { return bufferSize_; }

    // How long the tap thread waits between two looks at the queue: half the duration of
    // `bufferSize` frames at `sampleRate`, kept between the shortest and longest round. Pure.
    static long roundNanoseconds(double sampleRate, AVAudioFrameCount bufferSize) noexcept;
    static constexpr double kShortestRoundSeconds = 0.002;
    static constexpr double kLongestRoundSeconds = 0.05;

private:
    struct Record {
        AVAudioFrameCount frames = 0;
        AVAudioFramePosition sampleTime = 0;
        std::uint64_t hostTime = 0;
    };
    static constexpr std::uint64_t kRecordCount = 256;

    NodeTap(const AVAudioFormat& format, AVAudioFrameCount bufferSize, AVAudioFrameCount maximumCycleFrames,
            AVAudioNodeTapBlock block, AVAudioNodeTapPace pace);
    void run(const std::shared_ptr<NodeTap>& self);
    bool drain();

    AVAudioFormat format_;
    AVAudioChannelCount channels_;
    AVAudioFrameCount bufferSize_;
    AVAudioFrameCount capacity_;
    AVAudioNodeTapBlock block_;
    std::vector<float> samples_; // channel c at [c * capacity_, (c + 1) * capacity_)
    std::vector<Record> records_;
    long roundNanoseconds_;
    bool wakesWhenHalfFull_;

    // Written by the render thread, read by the tap thread.
    std::atomic<std::uint64_t> writtenFrames_{0};
    std::atomic<std::uint64_t> writtenRecords_{0};
    // Written by the tap thread, read by the render thread.
    std::atomic<std::uint64_t> readFrames_{0};
    std::atomic<std::uint64_t> readRecords_{0};
    std::atomic<std::uint64_t> dropped_{0};
    sem_t wake_;

    // Tap thread only.
    AVAudioFrameCount recordOffset_ = 0;
    std::shared_ptr<AVAudioPCMBuffer> pending_;
    AVAudioTime pendingTime_;

    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace platform
