#pragma once

#include "platform/avfaudio/AVAudioNode.hpp"
#include "platform/avfaudio/AVAudioTime.hpp"

#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class AVAudioFile;
class AVAudioPCMBuffer;

namespace platform {
class PlayerNodeSegment;
}

// Buffer scheduling flags.
enum AVAudioPlayerNodeBufferOptions : std::uint32_t {
    AVAudioPlayerNodeBufferLoops = 1,            // the buffer plays again and again
    AVAudioPlayerNodeBufferInterrupts = 2,       // it ends what plays and flushes what waits
    AVAudioPlayerNodeBufferInterruptsAtLoop = 4, // it takes over at the end of the looping buffer's pass
};

// When a completion handler is called.
enum class AVAudioPlayerNodeCompletionCallbackType {
    dataConsumed = 0,   // the node has taken the last frame
    dataRendered = 1,   // the last frame has been rendered
    dataPlayedBack = 2, // the last frame has been rendered (no output latency is known)
};

using AVAudioPlayerNodeCompletionHandler = std::function<void(AVAudioPlayerNodeCompletionCallbackType)>;

// A source node that plays scheduled buffers and file segments on a timeline of its own.
//
// Scheduling
//   Buffers and segments play in the order they are scheduled. An entry without a time
//   follows the one before it (or starts at once when nothing plays); an entry with a
//   time starts at that moment of the player's timeline (a sample time counts from the
//   player's start; a host time alone is an absolute moment), or at once when that moment
//   has passed. Options: loops, interrupts (ends what plays and drops what waits), and
//   interrupts-at-loop (takes over when the looping entry finishes its pass). The node
//   holds at most kMaximumEntries entries that have not completed; more are refused with
//   a logged error. Each entry's completion handler runs once, on the node's worker
//   thread, when its last frame has been rendered or when it is flushed by `stop()`,
//   `reset()` or an interrupting entry; the node's destruction drops
//   entries without calling them.
//
// Files
//   A segment is read from the disk by the node's worker thread into a ring of frames
//   ahead of the render side; the render thread only copies. The first frames (the whole
//   segment up to kStreamFrames, and all of it when the engine renders offline) are read
//   when the segment is scheduled; `prepare(withFrameCount:)` makes sure that many are
//   in memory. A ring that runs dry renders silence and counts an underrun.
//
// Time
//   `play()` starts the player's timeline at the next render cycle, `play(at:)` at the
//   given node time; `pause()` holds it and the next `play` continues it; `stop()` ends it
//   and flushes every entry. While the timeline runs `playerTime(forNodeTime:)` and
//   `nodeTime(forPlayerTime:)` convert between the two; while stopped both give none.
//
// Output: the connection's format; a one-channel entry feeds every channel, extra
// channels of an entry are dropped. `volume` scales it and `pan` (stereo output) moves it
// with the mixer's pan law.
//
// Threads: scheduling and transport on the control thread; `render` on the render
// thread (no allocation, lock or wait there); completions on the worker thread.
class AVAudioPlayerNode : public AVAudioNode {
public:
    static constexpr std::size_t kMaximumEntries = 64;
    static constexpr AVAudioFrameCount kStreamFrames = 1u << 17;

    AVAudioPlayerNode();
    ~AVAudioPlayerNode() override;

    // --- Scheduling (control thread) ---

    void scheduleBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer, AVAudioPlayerNodeCompletionHandler completion = {});
    void scheduleBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer, std::optional<AVAudioTime> when,
                        std::uint32_t options, AVAudioPlayerNodeCompletionCallbackType callbackType,
                        AVAudioPlayerNodeCompletionHandler completion);
    void scheduleFile(const std::shared_ptr<AVAudioFile>& file, std::optional<AVAudioTime> when,
                      AVAudioPlayerNodeCompletionCallbackType callbackType,
                      AVAudioPlayerNodeCompletionHandler completion);
    // `frameCount` frames of `file` from `startingFrame` (clamped to the file); a segment
    // with no frames is refused with a logged error.
    void scheduleSegment(const std::shared_ptr<AVAudioFile>& file, AVAudioFramePosition startingFrame,
                         AVAudioFrameCount frameCount, std::optional<AVAudioTime> when,
                         AVAudioPlayerNodeCompletionCallbackType callbackType,
                         AVAudioPlayerNodeCompletionHandler completion);

    // Reads the first `frameCount` frames of every waiting segment into memory now.
    void prepare(AVAudioFrameCount frameCount);

    // --- Transport (control thread) ---

    void play();
    void play(std::optional<AVAudioTime> when);
    void pause();
    // Ends the timeline and flushes every entry (their completions run). Returns once
    // the render thread has left the node.
    void stop();
    // Stops and forgets the node's rendering state.
    void reset() override;
    bool isPlaying() const noexcept { return playing_.load(std::memory_order_acquire); }

    // Gain, 0 and above, and stereo position, -1 to 1. Any thread.
    float volume() const noexcept { return volume_.load(std::memory_order_relaxed); }
    void setVolume(float volume) noexcept;
    float pan() const noexcept { return pan_.load(std::memory_order_relaxed); }
    void setPan(float pan) noexcept;

    // The player's time (sample time from the start of its timeline) at a node time, and
    // back; none while stopped or before the timeline's start is known; while paused the
    // player time holds. Control thread.
    std::optional<AVAudioTime> playerTime(const AVAudioTime& nodeTime) const;
    std::optional<AVAudioTime> nodeTime(const AVAudioTime& playerTime) const;

    // Cycles in which a file segment had fewer frames ready than it needed. Any thread.
    std::uint64_t underrunCount() const noexcept { return underruns_.load(std::memory_order_relaxed); }

    AVAudioNodeBus numberOfInputs() const override { return 0; }
    std::string description() const override { return "AVAudioPlayerNode"; }
    bool rendersOnDemand() const noexcept override { return true; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override;
    void renderOnDemand(const RenderCycle& cycle, AVAudioFrameCount frames, AudioBufferList& output) noexcept override;

private:
    struct Entry {
        std::shared_ptr<AVAudioPCMBuffer> buffer;
        std::unique_ptr<platform::PlayerNodeSegment> segment;
        std::optional<AVAudioTime> when;
        std::uint32_t options = 0;
        AVAudioPlayerNodeCompletionCallbackType callbackType = AVAudioPlayerNodeCompletionCallbackType::dataRendered;
        AVAudioPlayerNodeCompletionHandler completion;
        AVAudioFrameCount frames = 0;
        // Render side.
        AVAudioFramePosition startsAt = 0; // player frame of its first frame
        bool started = false;
        AVAudioFrameCount position = 0;    // frames played of the present pass
    };
    static constexpr AVAudioFramePosition kUnresolved = INT64_MIN;

    void enqueue(std::unique_ptr<Entry> entry);
    void flush();
    void waitForRenderSide() const;
    void workerLoop();
    void completeFinished();
    void renderFrames(const RenderCycle& cycle, AVAudioFrameCount frames, AudioBufferList& output,
                      AVAudioFrameCount at) noexcept;
    void finishEntry() noexcept;
    AVAudioFrameCount copyFrom(Entry& entry, AVAudioFrameCount frames, const AudioBufferList& output,
                               AVAudioFrameCount at, const float* gains) noexcept;
    bool engineRendersOffline() const;

    std::array<std::unique_ptr<Entry>, kMaximumEntries> entries_;
    // Sequence numbers: entries in [reclaimed_, finished_) wait for their completion,
    // [finished_, scheduled_) for the render side.
    std::atomic<std::uint64_t> scheduled_{0};
    std::atomic<std::uint64_t> finished_{0};
    std::uint64_t reclaimed_ = 0;
    std::atomic<std::uint64_t> interruptAt_{0};     // an entry with the interrupts flag: sequence + 1
    std::atomic<std::uint64_t> loopInterruptAt_{0}; // the same for interrupts-at-loop

    std::atomic<bool> playing_{false};
    std::atomic<bool> timelineRuns_{false};
    std::atomic<AVAudioFramePosition> startSample_{kUnresolved}; // node sample of player frame 0
    std::optional<AVAudioTime> requestedStart_;                    // control side copy
    std::atomic<std::uint64_t> startHost_{0};
    std::atomic<bool> startByHost_{false};
    std::atomic<bool> startBySample_{false};
    std::atomic<AVAudioFramePosition> requestedSample_{0};
    AVAudioFramePosition pausedAt_ = 0;                           // player frame held by pause
    std::atomic<AVAudioFramePosition> renderedTo_{0};            // player frame after the last render
    AVAudioFramePosition freeFrom_ = 0;                           // render side: where an untimed entry may start
    std::atomic<int> inRender_{0};
    std::atomic<double> sampleRate_{0.0};

    std::atomic<float> volume_{1.0f};
    std::atomic<float> pan_{0.0f};
    std::atomic<std::uint64_t> underruns_{0};

    mutable std::mutex mutex_; // control thread and worker, never the render thread
    sem_t wake_;
    std::atomic<bool> quit_{false};
    std::thread worker_;
};
