/*
 * Keeps a moving window of a WAV file in memory so that the render thread can read frames without
 * file access. `follow` stores the block and direction being read and posts a semaphore; the
 * streaming thread wakes, finds the window around that block and reads its missing blocks one at a
 * time. Slot tags built from a file generation and a block number tell readers whether a slot
 * holds what they want. `open` swaps the file and fills the first window under the mutex that the
 * streaming thread takes for its own reads.
 */
#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamCache.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
constexpr long kIdleWaitNanoseconds = 5'000'000;
} // namespace

VLDiskStreamCache::VLDiskStreamCache() {
    for (Slot& slot : slots_) {
        // The slots get their full size here, 8192 frames × 2 samples = 16384 floats, so filling
        // and reading them needs no allocation later.
        slot.samples = std::make_unique<std::atomic<float>[]>(std::size_t{kBlockFrames} * kMaxChannels);
        for (std::size_t i = 0; i < std::size_t{kBlockFrames} * kMaxChannels; ++i) slot.samples[i].store(0.0f, relaxed);
    }
    sem_init(&wake_, 0, 0);
    sp_create(&sp_);
    // Started last, because `run` uses the slots, the semaphore and the Soundpipe data at once.
    thread_ = std::thread([this] { run(); });
}

VLDiskStreamCache::~VLDiskStreamCache() {
    // The flag is set before the post, so the woken thread finds it and leaves its loop. The
    // reader, the Soundpipe data and the semaphore are destroyed after the join, since the thread
    // uses them until then.
    quit_.store(true);
    sem_post(&wake_);
    thread_.join();
    sp_wavin_destroy(&reader_);
    sp_destroy(&sp_);
    sem_destroy(&wake_);
}

std::optional<VLDiskStreamCache::FileInfo> VLDiskStreamCache::open(const std::string& path) {
    sp_wavin* fresh = nullptr;
    if (sp_wavin_create(&fresh) != SP_OK) return std::nullopt;
    if (sp_wavin_init(sp_, fresh, path.c_str()) != SP_OK || fresh->chans < 1 ||
        fresh->chans > static_cast<int>(kMaxChannels)) {
        sp_wavin_destroy(&fresh);
        return std::nullopt;
    }
    // The reader's size counts the samples of both channels together: 88200 samples in a stereo
    // file are 44100 frames.
    const FileInfo info{fresh->sr, fresh->chans, fresh->size / static_cast<std::uint64_t>(fresh->chans)};
    // The new file is opened and checked before the lock is taken, so a failed open leaves the
    // current file untouched and the streaming thread is held up only for the swap and the first
    // fill.
    std::lock_guard lock(fileMutex_);
    // A new generation first: from here on no reader takes a frame of the old file.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    sp_wavin_destroy(&reader_);
    reader_ = fresh;
    frames_.store(info.frameCount, std::memory_order_release);
    channels_.store(info.channelCount, std::memory_order_release);
    // Back to frame 0, forwards, before filling: the loop below then loads blocks 0 to 15, or the
    // whole of a shorter file.
    followedBlock_.store(0, relaxed);
    direction_.store(1, relaxed);
    while (fillNextMissing()) {
    }
    return info;
}

bool VLDiskStreamCache::readFrame(std::uint64_t frame, float* out) const noexcept {
    out[0] = out[1] = 0.0f;
    if (frame >= frames_.load(std::memory_order_acquire)) return false;
    const std::uint64_t block = frame / kBlockFrames;
    std::uint64_t tag = 0;
    const std::atomic<float>* samples = blockSamples(block, tag);
    if (!samples) return false;
    samples += (frame % kBlockFrames) * kMaxChannels;
    const float left = samples[0].load(relaxed);
    const float right = samples[1].load(relaxed);
    // The tag unchanged after the reads: the streaming thread did not touch the slot meanwhile.
    if (!blockUnchanged(block, tag)) return false;
    out[0] = left;
    out[1] = right;
    return true;
}

const std::atomic<float>* VLDiskStreamCache::blockSamples(std::uint64_t block, std::uint64_t& tag) const noexcept {
    // Blocks 16 apart share a slot, such as 3 and 19, so the tag must be compared. The blocks of
    // one window are consecutive and at most 16, so they don't displace each other.
    const Slot& slot = slots_[block % kBlockCount];
    tag = tagOf(generation_.load(std::memory_order_acquire), block);
    if (slot.tag.load(std::memory_order_acquire) != tag) return nullptr;
    return slot.samples.get();
}

void VLDiskStreamCache::follow(double frame, int direction) noexcept {
    // Negative and NaN positions count as block 0.
    const std::uint64_t block = frame > 0.0 ? static_cast<std::uint64_t>(frame) / kBlockFrames : 0;
    const int sign = direction < 0 ? -1 : 1;
    // Called again within the same block and direction, this posts nothing, which keeps the
    // semaphore's count from growing with the calls.
    if (block == followedBlock_.load(relaxed) && sign == direction_.load(relaxed)) return;
    followedBlock_.store(block, relaxed);
    direction_.store(sign, relaxed);
    sem_post(&wake_);
}

bool VLDiskStreamCache::isResident(std::uint64_t frame) const noexcept {
    if (frame >= frames_.load(std::memory_order_acquire)) return false;
    const std::uint64_t block = frame / kBlockFrames;
    return slots_[block % kBlockCount].tag.load(std::memory_order_acquire) ==
           tagOf(generation_.load(std::memory_order_acquire), block);
}

std::uint64_t VLDiskStreamCache::blockTotal() const noexcept {
    // Rounded up, so a partly filled last block counts: 8193 frames make 2 blocks.
    return (frames_.load(relaxed) + kBlockFrames - 1) / kBlockFrames;
}

std::uint64_t VLDiskStreamCache::windowStart(std::uint64_t block, int direction) const noexcept {
    const std::uint64_t total = blockTotal();
    if (total <= kBlockCount) return 0;
    // Backwards the window is mirrored, with 12 blocks below the position and 3 above. At block 20
    // it covers 17 to 32 forwards and 8 to 23 backwards. Near either end of the file it is shifted
    // to stay inside, still 16 blocks long.
    const std::uint64_t behind = direction < 0 ? kBlockCount - 1 - kBlocksBehind : kBlocksBehind;
    const std::uint64_t start = block > behind ? block - behind : 0;
    return std::min(start, total - kBlockCount);
}

bool VLDiskStreamCache::fillNextMissing() {
    const std::uint64_t total = blockTotal();
    if (total == 0 || !reader_) return false;
    // The followed position may lie past the end of the file, so it is held to the last block.
    const std::uint64_t center = std::min(followedBlock_.load(relaxed), total - 1);
    const int direction = direction_.load(relaxed);
    const std::uint64_t start = windowStart(center, direction);
    const std::uint64_t end = start + std::min<std::uint64_t>(total, kBlockCount);
    const std::uint32_t generation = generation_.load(relaxed);
    const auto wanted = [&](std::int64_t block) {
        if (block < static_cast<std::int64_t>(start) || block >= static_cast<std::int64_t>(end)) return false;
        const auto b = static_cast<std::uint64_t>(block);
        return slots_[b % kBlockCount].tag.load(relaxed) != tagOf(generation, b);
    };
    // Nearest blocks first, the one ahead before the one behind.
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(kBlockCount); ++k) {
        for (const std::int64_t block : {static_cast<std::int64_t>(center) + direction * k,
                                         static_cast<std::int64_t>(center) - direction * k}) {
            if (!wanted(block)) continue;
            fillBlock(static_cast<std::uint64_t>(block));
            // One block per call: the streaming thread releases the mutex between blocks and picks
            // up a changed position with the next one.
            return true;
        }
    }
    return false;
}

void VLDiskStreamCache::fillBlock(std::uint64_t block) {
    Slot& slot = slots_[block % kBlockCount];
    const auto channels = static_cast<std::uint64_t>(reader_->chans);
    const std::uint64_t first = block * kBlockFrames;
    // The last block may be shorter; the rest of its slot keeps earlier samples, so a reader must
    // respect the frame count.
    const std::uint64_t count = std::min<std::uint64_t>(kBlockFrames, frames_.load(relaxed) - first);
    // No block's tag is 0, as `tagOf` adds 1 to the block number. The fence keeps this store ahead
    // of the sample writes and pairs with the one in `blockUnchanged`: a reader that picked up a
    // new sample also sees that the tag has changed.
    slot.tag.store(0, relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::uint64_t f = 0; f < count; ++f) {
        SPFLOAT left = 0.0f, right = 0.0f;
        // The reader is addressed by interleaved sample, not by frame: frame 100 of a stereo file
        // is samples 200 and 201.
        sp_wavin_get_sample(sp_, reader_, &left, static_cast<double>((first + f) * channels));
        if (channels > 1) sp_wavin_get_sample(sp_, reader_, &right, static_cast<double>((first + f) * channels + 1));
        else right = left;
        slot.samples[f * kMaxChannels].store(left, relaxed);
        slot.samples[f * kMaxChannels + 1].store(right, relaxed);
    }
    slot.tag.store(tagOf(generation_.load(relaxed), block), std::memory_order_release);
}

void VLDiskStreamCache::run() {
    while (!quit_.load()) {
        bool filled = false;
        {
            std::lock_guard lock(fileMutex_);
            filled = fillNextMissing();
        }
        if (filled) continue;
        timespec deadline{};
        // `sem_timedwait` takes an absolute time on this clock, with nanoseconds below one second:
        // 998,000,000 plus the 5,000,000 of the wait becomes one more second and 3,000,000.
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += kIdleWaitNanoseconds;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1'000'000'000;
        }
        // Only a signal restarts the wait, and the fixed deadline keeps restarts from lengthening
        // it. A post or the timeout ends it, and the window is checked again.
        while (sem_timedwait(&wake_, &deadline) != 0 && errno == EINTR) {
        }
    }
}
