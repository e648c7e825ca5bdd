#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_wavin.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <semaphore.h>

// The frames of one WAV file around a read position, kept in memory by a streaming thread so
// that the render thread reads the file without touching the disk.
//
// The file is held in blocks of `kBlockFrames` frames; `kBlockCount` slots hold the blocks of
// a window around the position the reader follows, reaching further ahead than behind in the
// reading direction. A file of at most `kBlockCount` blocks is held whole. Each slot carries a
// tag naming the file and block it holds; the streaming thread clears the tag, writes the
// frames and sets the new tag, and a reader keeps a frame only when the tag it found before
// reading is still there afterwards, so a frame is either the file's or reported missing.
//
// Threads: `open` and the destructor run on the control thread; `readFrame`, `follow` and
// `countUnderrun` on the render thread (they allocate, lock and wait for nothing); the
// rest on any thread.
class VLDiskStreamCache {
public:
    static constexpr std::uint32_t kBlockFrames = 8192;
    static constexpr std::uint32_t kBlockCount = 16;
    static constexpr std::uint32_t kMaxChannels = 2;
    // Blocks of the window behind the followed position (the rest lie ahead).
    static constexpr std::uint32_t kBlocksBehind = 3;

    struct FileInfo {
        int sampleRate = 0;
        int channelCount = 0;
        std::uint64_t frameCount = 0;
    };

    // Starts the streaming thread. Control thread.
    VLDiskStreamCache();
    // Stops and joins the streaming thread. Control thread, not rendering.
    ~VLDiskStreamCache();
    VLDiskStreamCache(const VLDiskStreamCache&) = delete;
    VLDiskStreamCache& operator=(const VLDiskStreamCache&) = delete;

    // Opens the WAV file at `path` in place of the current one and reads the window around
    // frame 0 before returning. None, with the current file kept, when the file is missing,
    // unreadable, not WAV, or has no or more than two channels. Control thread.
    std::optional<FileInfo> open(const std::string& path);

    // Frame `frame` of the file, one sample per channel, into `out` (room for two). False when
    // the frame is outside the file or not in memory (then `out` is 0). Render thread.
    bool readFrame(std::uint64_t frame, float* out) const noexcept;

    // The samples of block `block` (frames kBlockFrames × block on, two samples a frame, a
    // mono file's twice) with the tag they are read under; null when the block is not in
    // memory. Reads stand once `blockUnchanged` confirms the tag after them. Render thread.
    const std::atomic<float>* blockSamples(std::uint64_t block, std::uint64_t& tag) const noexcept;
    bool blockUnchanged(std::uint64_t block, std::uint64_t tag) const noexcept {
        std::atomic_thread_fence(std::memory_order_acquire);
        return slots_[block % kBlockCount].tag.load(std::memory_order_relaxed) == tag;
    }

    // Where reading goes on: the window moves to `frame` and reaches ahead in `direction`
    // (negative: backwards). Wakes the streaming thread when the window must move. Render thread.
    void follow(double frame, int direction) noexcept;

    // Counts one frame rendered as silence for want of data. Render thread.
    void countUnderrun() noexcept { underruns_.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t underrunCount() const noexcept { return underruns_.load(std::memory_order_relaxed); }

    // The open file's facts (zero without a file). Any thread.
    int channelCount() const noexcept { return channels_.load(std::memory_order_acquire); }
    std::uint64_t frameCount() const noexcept { return frames_.load(std::memory_order_acquire); }
    // Whether the block holding `frame` is in memory. Any thread.
    bool isResident(std::uint64_t frame) const noexcept;

private:
    struct Slot {
        std::atomic<std::uint64_t> tag{0};
        std::unique_ptr<std::atomic<float>[]> samples;
    };

    static std::uint64_t tagOf(std::uint32_t generation, std::uint64_t block) noexcept {
        return (std::uint64_t{generation} << 40) | (block + 1);
    }
    std::uint64_t blockTotal() const noexcept;
    // The first block of the window around `block` for `direction`.
    std::uint64_t windowStart(std::uint64_t block, int direction) const noexcept;
    // Reads the first missing block of the window into its slot; false when none is missing.
    // Holds `fileMutex_`.
    bool fillNextMissing();
    void fillBlock(std::uint64_t block);
    void run();

    Slot slots_[kBlockCount];
    sp_data* sp_ = nullptr;
    sp_wavin* reader_ = nullptr;
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<int> channels_{0};
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<std::uint64_t> followedBlock_{0};
    std::atomic<int> direction_{1};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<bool> moved_{false};
    std::atomic<bool> quit_{false};

    std::mutex fileMutex_; // the reader and slot writes: the streaming thread and `open`
    sem_t wake_{};         // posted by the render thread: safe there, it never blocks
    std::thread thread_;
};
