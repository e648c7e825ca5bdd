/*
 * Plays a queue of buffers and file segments whose slots three threads share through sequence
 * numbers. Scheduling fills a slot and raises scheduled_, the render thread copies frames from the
 * entry at finished_ and raises that count, and the worker takes the entry out, runs its
 * completion and frees the slot. The worker also tops up the file segments, woken by a semaphore
 * or a timeout. Pausing and flushing clear playing_ and then wait for inRender_ to reach zero,
 * after which the control thread may touch the render side's plain fields.
 */
#include "platform/avfaudio/AVAudioPlayerNode.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/PlayerNodeSegment.hpp"
#include "platform/foundation/OSLog.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

const OSLog& playerLog() {
    static const OSLog log("org.velora.platform", "player");
    return log;
}

// Node frames from one host time to a later one (0 when it is not later).
AVAudioFramePosition framesBetween(std::uint64_t from, std::uint64_t to, double sampleRate) noexcept {
    // Testing the order first keeps the unsigned subtraction from wrapping, and the negated
    // comparison also turns away a NaN rate. Host times count nanoseconds: 10,000,000 of them at
    // 48000 Hz give 480 frames.
    if (to <= from || !(sampleRate > 0)) return 0;
    return static_cast<AVAudioFramePosition>(std::llround(static_cast<double>(to - from) * sampleRate / 1e9));
}

} // namespace

AVAudioPlayerNode::AVAudioPlayerNode() {
    sem_init(&wake_, 0, 0);
    worker_ = std::thread([this] { workerLoop(); });
}

// The render side stops before the worker does, so no render call reads an entry while the node is
// torn down. The semaphore is destroyed only after the join, because the worker waits on it.
AVAudioPlayerNode::~AVAudioPlayerNode() {
    playing_.store(false, std::memory_order_seq_cst);
    waitForRenderSide();
    quit_.store(true, std::memory_order_release);
    sem_post(&wake_);
    worker_.join();
    sem_destroy(&wake_);
}

// --- Scheduling ------------------------------------------------------------------

bool AVAudioPlayerNode::engineRendersOffline() const {
    auto e = engine();
    return e && e->isInManualRenderingMode() && e->manualRenderingMode() == AVAudioEngineManualRenderingMode::offline;
}

void AVAudioPlayerNode::scheduleBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer,
                                       AVAudioPlayerNodeCompletionHandler completion) {
    scheduleBuffer(std::move(buffer), std::nullopt, 0, AVAudioPlayerNodeCompletionCallbackType::dataConsumed,
                   std::move(completion));
}

void AVAudioPlayerNode::scheduleBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer, std::optional<AVAudioTime> when,
                                       std::uint32_t options, AVAudioPlayerNodeCompletionCallbackType callbackType,
                                       AVAudioPlayerNodeCompletionHandler completion) {
    if (!buffer) {
        os_log_with_type(playerLog(), OSLogType::error, "AVAudioPlayerNode: cannot schedule a missing buffer");
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->frames = buffer->frameLength();
    entry->buffer = std::move(buffer);
    entry->when = when;
    entry->options = options;
    entry->callbackType = callbackType;
    entry->completion = std::move(completion);
    enqueue(std::move(entry));
}

void AVAudioPlayerNode::scheduleFile(const std::shared_ptr<AVAudioFile>& file, std::optional<AVAudioTime> when,
                                     AVAudioPlayerNodeCompletionCallbackType callbackType,
                                     AVAudioPlayerNodeCompletionHandler completion) {
    // A missing file gives length 0 here and is reported by scheduleSegment.
    const AVAudioFramePosition length = file ? file->length() : 0;
    scheduleSegment(file, 0, static_cast<AVAudioFrameCount>(std::clamp<AVAudioFramePosition>(length, 0, UINT32_MAX)),
                    when, callbackType, std::move(completion));
}

void AVAudioPlayerNode::scheduleSegment(const std::shared_ptr<AVAudioFile>& file, AVAudioFramePosition startingFrame,
                                        AVAudioFrameCount frameCount, std::optional<AVAudioTime> when,
                                        AVAudioPlayerNodeCompletionCallbackType callbackType,
                                        AVAudioPlayerNodeCompletionHandler completion) {
    if (!file) {
        os_log_with_type(playerLog(), OSLogType::error, "AVAudioPlayerNode: cannot schedule a segment of no file");
        return;
    }
    const AVAudioFramePosition length = file->length();
    const AVAudioFramePosition start = std::max<AVAudioFramePosition>(0, startingFrame);
    // A negative start has moved to 0 without shortening the count. The count is cut at the end of
    // the file: 500 frames from frame 900 of a 1000-frame file leave 100. A start at or past the
    // end leaves zero or less and is refused without running the completion.
    const AVAudioFramePosition frames = std::min<AVAudioFramePosition>(frameCount, length - start);
    if (frames <= 0) {
        os_log_with_type(playerLog(), OSLogType::error,
                         "AVAudioPlayerNode: a segment from frame %lld of %lld frames of %s holds no frames",
                         static_cast<long long>(startingFrame), static_cast<long long>(frameCount),
                         file->url().filename().c_str());
        return;
    }
    const auto count = static_cast<AVAudioFrameCount>(frames);
    // An offline render can outrun the worker, so its ring holds the whole segment. Otherwise the
    // ring stops at kStreamFrames, 131072 frames or about 2.7 seconds at 48000 Hz, and the worker
    // refills it.
    const AVAudioFrameCount capacity = engineRendersOffline() ? count : std::min(count, kStreamFrames);
    auto segment = platform::PlayerNodeSegment::create(*file, start, count, capacity);
    if (!segment) {
        os_log_with_type(playerLog(), OSLogType::error, "AVAudioPlayerNode: cannot read %s",
                         file->url().c_str());
        return;
    }
    // This read runs on the calling thread before the render side can see the entry, so playback
    // need not wait for the worker.
    segment->fill(capacity);
    auto entry = std::make_unique<Entry>();
    entry->frames = count;
    entry->segment = std::move(segment);
    entry->when = when;
    entry->callbackType = callbackType;
    entry->completion = std::move(completion);
    enqueue(std::move(entry));
}

// The slot is the sequence number modulo 64, so entry 70 uses slot 6. Finished entries count
// against the limit until completeFinished has moved reclaimed_ past them, because they still
// occupy their slots. A refused entry is destroyed here and its completion does not run.
void AVAudioPlayerNode::enqueue(std::unique_ptr<Entry> entry) {
    std::lock_guard lock(mutex_);
    const std::uint64_t sequence = scheduled_.load(std::memory_order_relaxed);
    if (sequence - reclaimed_ >= kMaximumEntries) {
        os_log_with_type(playerLog(), OSLogType::error,
                         "AVAudioPlayerNode: %zu entries wait already; the new one is refused", kMaximumEntries);
        return;
    }
    const std::uint32_t options = entry->options;
    entries_[sequence % kMaximumEntries] = std::move(entry);
    // The slot is filled before the count is released, so a render thread that sees the new count
    // also sees the entry. The interrupt marks follow the count for the same reason. They hold the
    // sequence plus one, which leaves 0 for no interrupt.
    scheduled_.store(sequence + 1, std::memory_order_release);
    if (options & AVAudioPlayerNodeBufferInterrupts) interruptAt_.store(sequence + 1, std::memory_order_release);
    if (options & AVAudioPlayerNodeBufferInterruptsAtLoop)
        loopInterruptAt_.store(sequence + 1, std::memory_order_release);
}

void AVAudioPlayerNode::prepare(AVAudioFrameCount frameCount) {
    std::lock_guard lock(mutex_);
    // The lock keeps the worker from reclaiming these entries or filling the same segments
    // meanwhile. The render side may still finish one, but it stays in its slot until
    // completeFinished takes it.
    for (std::uint64_t s = finished_.load(std::memory_order_acquire); s < scheduled_.load(); ++s)
        if (auto& entry = entries_[s % kMaximumEntries]; entry && entry->segment) entry->segment->fill(frameCount);
}

// --- Transport -------------------------------------------------------------------

void AVAudioPlayerNode::play() { play(std::nullopt); }

void AVAudioPlayerNode::play(std::optional<AVAudioTime> when) {
    if (playing_.load(std::memory_order_acquire)) return;
    startBySample_.store(when && when->isSampleTimeValid(), std::memory_order_relaxed);
    startByHost_.store(when && !when->isSampleTimeValid() && when->isHostTimeValid(), std::memory_order_relaxed);
    requestedSample_.store(when && when->isSampleTimeValid() ? when->sampleTime() : 0, std::memory_order_relaxed);
    startHost_.store(when && when->isHostTimeValid() ? when->hostTime() : 0, std::memory_order_relaxed);
    // Only a fresh timeline begins at frame 0; after a pause the held frame is kept.
    if (!timelineRuns_.load(std::memory_order_relaxed)) {
        pausedAt_ = 0;
        freeFrom_ = 0;
    }
    startSample_.store(kUnresolved, std::memory_order_relaxed);
    timelineRuns_.store(true, std::memory_order_relaxed);
    // This store comes last because it publishes the relaxed ones above: a render call that sees
    // playing_ set also sees the whole request.
    playing_.store(true, std::memory_order_seq_cst);
}

// Callers must clear playing_ first. The render side raises inRender_ before it reads playing_,
// and these operations are sequentially consistent, so either the render call sees the flag down
// and leaves the entries alone, or this loop sees the call and waits for it.
void AVAudioPlayerNode::waitForRenderSide() const {
    while (inRender_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

void AVAudioPlayerNode::pause() {
    if (!playing_.exchange(false, std::memory_order_seq_cst)) return;
    waitForRenderSide();
    pausedAt_ = renderedTo_.load(std::memory_order_acquire);
    // Node time goes on while the player frame is held, so the next start must work out a new
    // offset.
    startSample_.store(kUnresolved, std::memory_order_relaxed);
}

// Moving finished_ up to scheduled_ ends all waiting entries at once, and the worker woken at the
// end runs their completions. The wait must come first, since the render thread also advances
// finished_ and owns freeFrom_ while it runs.
void AVAudioPlayerNode::flush() {
    playing_.store(false, std::memory_order_seq_cst);
    waitForRenderSide();
    {
        std::lock_guard lock(mutex_);
        finished_.store(scheduled_.load(), std::memory_order_release);
        interruptAt_.store(0);
        loopInterruptAt_.store(0);
    }
    timelineRuns_.store(false, std::memory_order_release);
    startSample_.store(kUnresolved, std::memory_order_relaxed);
    renderedTo_.store(0, std::memory_order_relaxed);
    pausedAt_ = 0;
    freeFrom_ = 0;
    sem_post(&wake_);
}

void AVAudioPlayerNode::stop() { flush(); }

void AVAudioPlayerNode::reset() { flush(); }

void AVAudioPlayerNode::setVolume(float volume) noexcept {
    // The comparison is false for NaN too, so NaN becomes silence.
    volume_.store(volume > 0.0f ? volume : 0.0f, std::memory_order_relaxed);
}

void AVAudioPlayerNode::setPan(float pan) noexcept {
    pan_.store(std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f), std::memory_order_relaxed);
}

// --- Time ------------------------------------------------------------------------

std::optional<AVAudioTime> AVAudioPlayerNode::playerTime(const AVAudioTime& time) const {
    if (!timelineRuns_.load(std::memory_order_acquire)) return std::nullopt;
    const auto last = lastRenderTime();
    const double rate = last ? last->sampleRate() : sampleRate_.load(std::memory_order_relaxed);
    if (!playing_.load(std::memory_order_acquire)) {
        if (!(rate > 0)) return std::nullopt;
        return AVAudioTime::withSampleTime(pausedAt_, rate);
    }
    const AVAudioFramePosition start = startSample_.load(std::memory_order_acquire);
    if (start == kUnresolved || !last) return std::nullopt;
    AVAudioFramePosition sample;
    if (time.isSampleTimeValid()) {
        sample = time.sampleTime();
    } else if (time.isHostTimeValid()) {
        // Host times are unsigned, so the smaller is taken from the larger and the sign added
        // afterwards. A time 0.01 s after a render at sample 48000 and 48000 Hz becomes sample
        // 48480.
        const double seconds = time.hostTime() >= last->hostTime()
                                   ? AVAudioTime::secondsForHostTime(time.hostTime() - last->hostTime())
                                   : -AVAudioTime::secondsForHostTime(last->hostTime() - time.hostTime());
        sample = last->sampleTime() + static_cast<AVAudioFramePosition>(std::llround(seconds * rate));
    } else {
        return std::nullopt;
    }
    // Taking off the start turns a node sample into a player frame: sample 5000 with a start of
    // 4000 is frame 1000.
    if (time.isHostTimeValid()) return AVAudioTime::withHostTime(time.hostTime(), sample - start, rate);
    return AVAudioTime::withSampleTime(sample - start, rate);
}

std::optional<AVAudioTime> AVAudioPlayerNode::nodeTime(const AVAudioTime& time) const {
    if (!timelineRuns_.load(std::memory_order_acquire) || !playing_.load(std::memory_order_acquire))
        return std::nullopt;
    const AVAudioFramePosition start = startSample_.load(std::memory_order_acquire);
    const auto last = lastRenderTime();
    if (start == kUnresolved || !last || !time.isSampleTimeValid()) return std::nullopt;
    const AVAudioFramePosition sample = time.sampleTime() + start;
    const double seconds = static_cast<double>(sample - last->sampleTime()) / last->sampleRate();
    // For a moment before the last render, the step back is limited to the host time itself, so
    // the unsigned result stops at 0 instead of wrapping.
    const std::uint64_t host =
        seconds >= 0 ? last->hostTime() + AVAudioTime::hostTimeForSeconds(seconds)
                     : last->hostTime() - std::min(last->hostTime(), AVAudioTime::hostTimeForSeconds(-seconds));
    return AVAudioTime::withHostTime(host, sample, last->sampleRate());
}

// --- Worker ----------------------------------------------------------------------

void AVAudioPlayerNode::workerLoop() {
    for (;;) {
        timespec until{};
        // sem_timedwait takes an absolute realtime deadline with nanoseconds below one second,
        // hence the carry: 990 ms plus 20 ms becomes the next second and 10 ms.
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 20'000'000;
        if (until.tv_nsec >= 1'000'000'000) {
            until.tv_sec += 1;
            until.tv_nsec -= 1'000'000'000;
        }
        // A signal can end the wait early; the deadline is absolute, so waiting again does not
        // lengthen it.
        while (sem_timedwait(&wake_, &until) != 0 && errno == EINTR) {}
        const bool quitting = quit_.load(std::memory_order_acquire);
        {
            std::lock_guard lock(mutex_);
            for (std::uint64_t s = finished_.load(std::memory_order_acquire); s < scheduled_.load(); ++s)
                if (auto& entry = entries_[s % kMaximumEntries]; entry && entry->segment)
                    entry->segment->fill(kStreamFrames);
        }
        // A node being destroyed drops what waits without calling back into its owners.
        if (quitting) return;
        completeFinished();
    }
}

// Finished entries leave their slots under the lock, but the handlers run without it, so a handler
// may schedule another buffer, which takes the same lock. The entries are destroyed here too,
// which keeps that work off the render thread.
void AVAudioPlayerNode::completeFinished() {
    std::vector<std::unique_ptr<Entry>> done;
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t finished = finished_.load(std::memory_order_acquire);
        for (; reclaimed_ < finished; ++reclaimed_) done.push_back(std::move(entries_[reclaimed_ % kMaximumEntries]));
    }
    for (auto& entry : done)
        if (entry && entry->completion) entry->completion(entry->callbackType);
}

// --- Render ----------------------------------------------------------------------

void AVAudioPlayerNode::render(const RenderCycle& cycle, AudioBufferList& output) noexcept {
    renderOnDemand(cycle, cycle.frameCount, output);
}

void AVAudioPlayerNode::renderOnDemand(const RenderCycle& cycle, AVAudioFrameCount frames,
                                       AudioBufferList& output) noexcept {
    // Entering is announced before playing_ is read; waitForRenderSide depends on this order.
    inRender_.fetch_add(1, std::memory_order_seq_cst);
    if (!playing_.load(std::memory_order_seq_cst) || frames == 0) {
        output.clear(frames);
        inRender_.fetch_sub(1, std::memory_order_seq_cst);
        return;
    }
    sampleRate_.store(cycle.sampleRate, std::memory_order_relaxed);
    AVAudioFrameCount lead = 0;
    // The first stretch after play settles where the timeline starts. With a cycle at node sample
    // 48000 and a requested sample of 48100, a 512-frame stretch has a lead of 100 and renders
    // 412. A start already past becomes the cycle's first sample, and one beyond the stretch stays
    // unresolved for the next call.
    if (startSample_.load(std::memory_order_relaxed) == kUnresolved) {
        AVAudioFramePosition base = cycle.sampleTime;
        if (startBySample_.load(std::memory_order_relaxed))
            base = std::max(base, requestedSample_.load(std::memory_order_relaxed));
        else if (startByHost_.load(std::memory_order_relaxed))
            base += framesBetween(cycle.hostTime, startHost_.load(std::memory_order_relaxed), cycle.sampleRate);
        lead = static_cast<AVAudioFrameCount>(std::min<AVAudioFramePosition>(base - cycle.sampleTime, frames));
        if (lead < frames) {
            // The start falls in this stretch; before it, the timeline does not run yet.
            renderedTo_.store(pausedAt_, std::memory_order_relaxed);
            // Taking off the held frame continues the timeline after a pause: resuming frame 1000
            // at node sample 5000 stores 4000.
            startSample_.store(base - pausedAt_, std::memory_order_release);
        }
    }
    output.clear(lead);
    if (lead < frames) renderFrames(cycle, frames - lead, output, lead);
    inRender_.fetch_sub(1, std::memory_order_seq_cst);
}

// The caller must not touch the entry afterwards, since the worker may take and destroy it at any
// moment.
void AVAudioPlayerNode::finishEntry() noexcept {
    finished_.fetch_add(1, std::memory_order_release);
    sem_post(&wake_);
}

// Returns how many frames it wrote. A buffer gives the full count, so the caller must not ask past
// its end; a segment gives what its ring holds, possibly none. Output channels beyond the entry's
// last one repeat that channel.
AVAudioFrameCount AVAudioPlayerNode::copyFrom(Entry& entry, AVAudioFrameCount frames, const AudioBufferList& output,
                                              AVAudioFrameCount at, const float* gains) noexcept {
    const std::uint32_t outChannels = output.mNumberBuffers;
    if (entry.buffer) {
        const AVAudioPCMBuffer& buffer = *entry.buffer;
        const std::uint32_t inChannels = buffer.channelCount();
        for (std::uint32_t c = 0; c < outChannels; ++c) {
            float* out = output.channel(c) + at;
            if (inChannels == 0) {
                std::memset(out, 0, frames * sizeof(float));
                continue;
            }
            const float* in = buffer.floatChannelData()[std::min(c, inChannels - 1)] + entry.position;
            const float g = gains[c];
            for (AVAudioFrameCount i = 0; i < frames; ++i) out[i] = in[i] * g;
        }
        return frames;
    }
    platform::PlayerNodeSegment& segment = *entry.segment;
    frames = std::min(frames, segment.available());
    const std::size_t from = segment.readIndex();
    // The copy may wrap around the ring. With a capacity of 131072, a read index of 131000 and 512
    // frames, the first loop takes 72 and the second takes 440 from the beginning.
    const std::size_t first = std::min<std::size_t>(frames, segment.capacity() - from);
    for (std::uint32_t c = 0; c < outChannels; ++c) {
        float* out = output.channel(c) + at;
        const float* ring = segment.channel(std::min(c, segment.channelCount() - 1));
        const float g = gains[c];
        for (std::size_t i = 0; i < first; ++i) out[i] = ring[from + i] * g;
        for (std::size_t i = first; i < frames; ++i) out[i] = ring[i - first] * g;
    }
    segment.consume(frames);
    return frames;
}

// Walks the queue one piece per turn until the stretch is full: silence before a timed entry, or
// frames of an entry. The output position and the player frame advance together, so an entry that
// ends midway is followed without a gap by an untimed one.
void AVAudioPlayerNode::renderFrames(const RenderCycle& cycle, AVAudioFrameCount total, AudioBufferList& output,
                                     AVAudioFrameCount at) noexcept {
    const std::uint32_t outChannels = output.mNumberBuffers;
    float gains[AudioBufferList::kMaxBuffers];
    const float volume = volume_.load(std::memory_order_relaxed);
    for (std::uint32_t c = 0; c < outChannels; ++c) gains[c] = volume;
    if (outChannels == 2) {
        const float p = pan_.load(std::memory_order_relaxed);
        // Only the channel away from the pan is turned down, along a quarter cosine: pan 0.5
        // leaves the left at about 0.71 of the volume, and pan 1 at about 0.
        const float far = std::cos(std::fabs(p) * std::numbers::pi_v<float> * 0.5f);
        if (p > 0.0f) gains[0] *= far;
        else if (p < 0.0f) gains[1] *= far;
    }
    AVAudioFramePosition cursor = renderedTo_.load(std::memory_order_relaxed);
    const AVAudioFramePosition start = startSample_.load(std::memory_order_relaxed);
    const AVAudioFrameCount end = at + total;
    bool readSegment = false;
    while (at < end) {
        std::uint64_t head = finished_.load(std::memory_order_relaxed);
        // The mark is read before the scheduled count, the reverse of the order enqueue stores
        // them in, so an interrupting entry seen here is also below tail.
        const std::uint64_t interrupt = interruptAt_.load(std::memory_order_acquire);
        const std::uint64_t tail = scheduled_.load(std::memory_order_acquire);
        // With head 3 and entry 5 interrupting, the mark is 6, so entries 3 and 4 finish and head
        // stops at 5.
        if (interrupt > head + 1) {
            // A later entry interrupts: everything before it ends now.
            while (head + 1 < interrupt) {
                finishEntry();
                ++head;
            }
            freeFrom_ = cursor;
        }
        if (head >= tail) {
            for (std::uint32_t c = 0; c < outChannels; ++c)
                std::memset(output.channel(c) + at, 0, (end - at) * sizeof(float));
            cursor += end - at;
            freeFrom_ = cursor;
            break;
        }
        Entry& entry = *entries_[head % kMaximumEntries];
        // The start is fixed once, when the entry reaches the head of the queue. A sample time is
        // already a player frame, while a host time is turned into a node sample first. A time
        // that has passed is raised to the cursor, so a late entry plays whole instead of losing
        // its first frames.
        if (!entry.started) {
            entry.started = true;
            AVAudioFramePosition when = std::max(freeFrom_, cursor);
            if (entry.when && entry.when->isSampleTimeValid()) {
                when = entry.when->sampleTime();
            } else if (entry.when && entry.when->isHostTimeValid()) {
                const AVAudioFramePosition node =
                    cycle.sampleTime + framesBetween(cycle.hostTime, entry.when->hostTime(), cycle.sampleRate);
                when = node - start;
            }
            entry.startsAt = std::max(when, cursor);
        }
        // A looping entry without frames would otherwise keep this loop from ever ending.
        if (entry.frames == 0) {
            finishEntry();
            freeFrom_ = cursor;
            continue;
        }
        // An entry waiting for its time also holds back those behind it, unless one of them
        // interrupts.
        if (entry.startsAt > cursor) {
            const auto gap = static_cast<AVAudioFrameCount>(std::min<AVAudioFramePosition>(entry.startsAt - cursor, end - at));
            for (std::uint32_t c = 0; c < outChannels; ++c) std::memset(output.channel(c) + at, 0, gap * sizeof(float));
            at += gap;
            cursor += gap;
            continue;
        }
        const AVAudioFrameCount want = std::min(end - at, entry.frames - entry.position);
        const AVAudioFrameCount got = copyFrom(entry, want, output, at, gains);
        readSegment = readSegment || entry.segment;
        at += got;
        cursor += got;
        entry.position += got;
        if (entry.position >= entry.frames) {
            // The buffer repeats until a later entry asks to take over at the loop's end, which
            // makes the mark greater than head + 1. Segments do not loop.
            const bool loops = (entry.options & AVAudioPlayerNodeBufferLoops) && entry.buffer &&
                               loopInterruptAt_.load(std::memory_order_acquire) <= head + 1;
            if (loops) {
                entry.position = 0;
            } else {
                finishEntry();
                freeFrom_ = cursor;
            }
        } else if (got < want) {
            // The reader is behind: the rest of this stretch is silent.
            underruns_.fetch_add(1, std::memory_order_relaxed);
            for (std::uint32_t c = 0; c < outChannels; ++c)
                std::memset(output.channel(c) + at, 0, (end - at) * sizeof(float));
            // The player's time moves on but the entry's position does not, so the missing frames
            // play later instead of being skipped.
            cursor += end - at;
            break;
        }
    }
    renderedTo_.store(cursor, std::memory_order_release);
    // One post per call is enough to ask for a refill, however many segments were read.
    if (readSegment) sem_post(&wake_);
}
