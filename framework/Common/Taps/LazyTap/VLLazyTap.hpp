#pragma once

#include "framework/Common/Sequencing/TPCircularBuffer.hpp"
#include "framework/Common/Taps/LazyTap/VLRenderTap.hpp"
#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// Records a unit's output, cycle by cycle, into a circular queue that consumers read
// later: whole cycles (`copyNextBufferList`) or buffers filled from as many cycles as fit
// (`fillNextBuffer`). Without a consumer the queue keeps the most recent audio, dropping
// the oldest cycles.
//
// Threads: the recording runs on the unit's render thread, which never waits: it takes
// the consumers' atomic flag only when free, and a cycle that finds no room is dropped
// and counted. Consumers call from any thread, one at a time.
class VLLazyTap {
public:
    // A tap holding `queueTime` seconds of audio, 1 second when it is 0 or less (at most
    // what 1 GiB holds, with a logged line when more is asked);
    // null, with a logged error, when the unit's output format cannot be read or the
    // render notify cannot be added. Control thread.
    static std::unique_ptr<VLLazyTap> initWithAudioUnit(AudioUnit unit, double queueTime = 0);
    // The same on the Audio Unit behind `node`. Control thread.
    static std::unique_ptr<VLLazyTap> initWithNode(const std::shared_ptr<VLNode>& node, double queueTime = 0);

    // Unregisters, waits for the render side to leave, then frees the queue. Control thread.
    ~VLLazyTap();
    VLLazyTap(const VLLazyTap&) = delete;
    VLLazyTap& operator=(const VLLazyTap&) = delete;

    // The oldest cycle, whole, into `list` (which has at least as many buffers as the
    // format's channels, each large enough) and its time stamp; false, time stamp zeroed,
    // when the queue is empty. Any thread.
    bool copyNextBufferList(AudioBufferList& list, AudioTimeStamp* timeStamp);

    // Fills `buffer` from as many queued frames as fit (a cycle that does not fit stays
    // queued for the next call), with the time stamp of the first; true when a frame was
    // copied. Any thread.
    bool fillNextBuffer(AVAudioPCMBuffer& buffer, AudioTimeStamp* timeStamp);

    // Empties the queue. Any thread.
    void clear();

    const AVAudioFormat& format() const noexcept { return format_; }
    std::int32_t headRoom() const noexcept { return headRoom_; }
    std::int32_t queueFrames() const noexcept { return queueFrames_; }
    // Cycles dropped for want of room. Any thread.
    std::uint64_t droppedCycleCount() const noexcept { return shared_->dropped.load(std::memory_order_relaxed); }

private:
    // What the render side reaches: the queue, the flag consumers hold, the drop count.
    struct Shared {
        TPCircularBuffer circularBuffer;
        std::atomic_flag consuming = ATOMIC_FLAG_INIT;
        std::atomic<std::uint64_t> dropped{0};
        std::uint32_t channels = 0;
        std::int32_t headRoom = 0;
    };

    // Holds the consumers' lock and the flag the render side tries.
    class ConsumerScope {
    public:
        explicit ConsumerScope(VLLazyTap& tap);
        ~ConsumerScope();

    private:
        std::lock_guard<std::mutex> lock_;
        Shared& shared_;
    };

    VLLazyTap(const AVAudioFormat& format, double queueTime);
    VLRenderTap::RenderNotifyBlock renderNotifyBlock() const;

    AVAudioFormat format_;
    std::int32_t queueFrames_;
    std::int32_t headRoom_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::mutex consumerLock_;
    std::unique_ptr<VLRenderTap> tap_;
};
