/*
 * Places timeline sample 0 at an audio time, the base time, so a position is the current sample
 * time minus the base time, folded into the loop. Control functions edit loopStart, loopEnd,
 * baseTime and waitStart and publish them together through VLTimelineSynchronize; VLTimelineRender
 * copies them into the underscored fields before it calls back. The first render stamp with both
 * sample and host time becomes the anchor for converting between the two clocks. VLTimelineInit
 * has to run before the rest, since it creates the queue and clears the state.
 */
#include "framework/Common/Sequencing/VLTimeline.hpp"

#include "platform/foundation/HostClock.hpp"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr std::int32_t kRecordSize = sizeof(VLTimelineRecord);
constexpr std::int32_t kQueueBytes = 4608;

// Seconds per host clock tick, computed once.
double secondsPerTick()
{
    static const double k = [] {
        mach_timebase_info_data_t info;
        mach_timebase_info(&info);
        return static_cast<double>(info.numer) / static_cast<double>(info.denom) * 1e-9;
    }();
    return k;
}

// One of the two times is enough here; a zeroed stamp has neither flag, which is how stopped and
// no wait are represented.
bool isValid(const AudioTimeStamp& t) { return (t.mFlags & kAudioTimeStampSampleHostTimeValid) != 0; }
bool isComplete(const AudioTimeStamp& t)
{
    return (t.mFlags & kAudioTimeStampSampleHostTimeValid) == kAudioTimeStampSampleHostTimeValid;
}

// Host ticks of `samples` samples at `rate`, to the nearest tick (halves away from zero).
std::int64_t ticksForSamples(double samples, double rate)
{
    // The negated test makes a NaN rate give 0 as well. With a tick of 125/3 ns, 480 samples at
    // 48000 Hz are 10 ms, or 240000 ticks.
    if (!(rate > 0.0)) return 0;
    const double ticks = samples / rate / secondsPerTick();
    return std::isfinite(ticks) ? std::llround(ticks) : 0;
}

void shift(AudioTimeStamp& t, std::int64_t samples, double rate)
{
    if (t.sampleTimeValid()) t.mSampleTime += static_cast<double>(samples);
    if (t.hostTimeValid()) {
        const std::int64_t ticks = ticksForSamples(static_cast<double>(samples), rate);
        // A backward step larger than the host time is skipped, as the unsigned value would wrap
        // to a huge time.
        if (ticks >= 0 || static_cast<std::uint64_t>(-ticks) <= t.mHostTime)
            t.mHostTime = static_cast<std::uint64_t>(static_cast<std::int64_t>(t.mHostTime) + ticks);
    }
}

// Fills in the missing (or, with a sample time, replaces the) host time against complete `a`.
void complete(AudioTimeStamp& t, const AudioTimeStamp& a, double rate)
{
    if (t.sampleTimeValid()) {
        t.mHostTime = static_cast<std::uint64_t>(static_cast<std::int64_t>(a.mHostTime) +
                                                 ticksForSamples(t.mSampleTime - a.mSampleTime, rate));
        t.mFlags |= kAudioTimeStampHostTimeValid;
    } else if (t.hostTimeValid()) {
        // The unsigned difference is read as signed, so a host time before the anchor gives a
        // negative elapsed time and an earlier sample time.
        const auto elapsed = static_cast<std::int64_t>(t.mHostTime - a.mHostTime);
        t.mSampleTime = a.mSampleTime + static_cast<double>(std::llround(secondsPerTick() * static_cast<double>(elapsed) * rate));
        t.mFlags |= kAudioTimeStampSampleTimeValid;
    }
}

AudioTimeStamp hostStampNow()
{
    AudioTimeStamp t{};
    t.mHostTime = mach_absolute_time();
    t.mFlags = kAudioTimeStampHostTimeValid;
    return t;
}

bool anchorOf(const VLTimeline* timeline, AudioTimeStamp& anchor)
{
    if (!timeline->anchorComplete.load(std::memory_order_acquire)) return false;
    anchor = timeline->anchorTime;
    return true;
}

bool hasLoop(std::uint32_t start, std::uint32_t end) { return end != 0 && end > start; }

double fold(double t, std::uint32_t start, std::uint32_t end)
{
    // Positions ahead of the loop start pass unchanged, so playback can run into the loop. For a
    // loop from 100 to 300, position 750 gives 650 mod 200 = 50, plus 100, so 150.
    if (hasLoop(start, end) && t >= end) return std::fmod(t - start, static_cast<double>(end - start)) + start;
    return t;
}

void applyRecords(VLTimeline* timeline)
{
    if (!timeline->messageQueueLock.try_lock()) return; // busy: the records wait for a later cycle
    std::int32_t size = 0;
    // Records are taken oldest first and each overwrites all four fields, so the last one waiting
    // decides the state. A record of another size is consumed without being applied, or it would
    // block the queue.
    while (void* payload = TPCircularBufferUnitTail(&timeline->messageQueue, nullptr, &size)) {
        if (size == kRecordSize) {
            VLTimelineRecord record;
            std::memcpy(&record, payload, sizeof record);
            timeline->_loopStart = static_cast<std::uint32_t>(record.loopStart);
            timeline->_loopEnd = static_cast<std::uint32_t>(record.loopEnd);
            timeline->_baseTime = record.baseTime;
            timeline->_waitStart = record.waitStart;
        }
        TPCircularBufferUnitConsume(&timeline->messageQueue);
    }
    timeline->messageQueueLock.unlock();
}

} // namespace

int VLTimelineInit(VLTimeline* timeline, VLTimelineFormat format, VLTimelineCallback callback, void* callbackRef)
{
    timeline->loopStart = timeline->loopEnd = 0;
    timeline->baseTime = timeline->waitStart = AudioTimeStamp{};
    timeline->_loopStart = timeline->_loopEnd = 0;
    timeline->_baseTime = timeline->_waitStart = AudioTimeStamp{};
    timeline->format = format;
    timeline->anchorTime = AudioTimeStamp{};
    timeline->anchorComplete.store(false);
    timeline->renderSequence.store(0);
    VLTimelineClearLastRenderTime(timeline);
    timeline->lastRenderFrames.store(0);
    timeline->callbackRef = callbackRef;
    timeline->callBack = callback;
    timeline->idleTime = 0.0;
    timeline->inRender.store(false);
    return TPCircularBufferInit(&timeline->messageQueue, kQueueBytes) ? 0 : -1;
}

void VLTimelineSynchronize(VLTimeline* timeline)
{
    const VLTimelineRecord record{static_cast<double>(timeline->loopStart), static_cast<double>(timeline->loopEnd),
                                  timeline->baseTime, timeline->waitStart};
    void* slot = TPCircularBufferUnitHead(&timeline->messageQueue, nullptr, kRecordSize);
    if (slot == nullptr) {
        // Full: drop the oldest records; every record carries the whole state.
        std::lock_guard lock(timeline->messageQueueLock);
        // Dropping records consumes from the render side's end of the queue, so the lock keeps
        // applyRecords out meanwhile.
        while (slot == nullptr && TPCircularBufferUnitTail(&timeline->messageQueue, nullptr, nullptr) != nullptr) {
            TPCircularBufferUnitConsume(&timeline->messageQueue);
            slot = TPCircularBufferUnitHead(&timeline->messageQueue, nullptr, kRecordSize);
        }
    }
    if (slot == nullptr) return; // no queue memory
    std::memcpy(slot, &record, sizeof record);
    TPCircularBufferUnitProduce(&timeline->messageQueue);
}

bool VLTimelineIsStarted(const VLTimeline* timeline) { return isValid(timeline->baseTime); }

void VLTimelineSetState(VLTimeline* timeline, std::int64_t position, std::uint32_t loopStart, std::uint32_t loopEnd,
                        const AudioTimeStamp* timeStamp)
{
    if (timeStamp == nullptr || !isValid(*timeStamp)) return;
    AudioTimeStamp t = *timeStamp;
    // The base is the stamp moved back by the position: position 400 at sample time 10000 puts it
    // at 9600. Without an anchor it may stay host-only until VLTimelineTimeAtTime or the render
    // step completes it.
    shift(t, -position, timeline->format.mSampleRate);
    AudioTimeStamp anchor;
    if (anchorOf(timeline, anchor)) complete(t, anchor, timeline->format.mSampleRate);
    timeline->baseTime = t;
    timeline->loopStart = loopStart;
    timeline->loopEnd = hasLoop(loopStart, loopEnd) ? loopEnd : 0;
    VLTimelineSynchronize(timeline);
}

void VLTimelineSetLoop(VLTimeline* timeline, double start, double duration)
{
    const double s = start > 0.0 ? start : 0.0;
    const double d = duration > 0.0 ? duration : 0.0;
    timeline->loopStart = static_cast<std::uint32_t>(s);
    // The start is cut to a whole sample before the duration is added: start 100.7 and duration
    // 50.5 give 100 to 150. A duration of 0.9 ends at 100 again, which hasLoop rejects.
    const auto end = static_cast<std::uint32_t>(static_cast<double>(timeline->loopStart) + d);
    timeline->loopEnd = hasLoop(timeline->loopStart, end) ? end : 0;
    VLTimelineSynchronize(timeline);
}

void VLTimelineSetTime(VLTimeline* timeline, std::int64_t position)
{
    if (VLTimelineIsStarted(timeline)) {
        // A wait left from an earlier start would hold back frames up to that old time after the
        // jump.
        timeline->waitStart = AudioTimeStamp{};
        const AudioTimeStamp now = hostStampNow();
        VLTimelineSetState(timeline, position, timeline->loopStart, timeline->loopEnd, &now);
    } else {
        timeline->idleTime = static_cast<double>(position);
    }
}

void VLTimelineSetTimeAtTime(VLTimeline* timeline, std::int64_t position, const AudioTimeStamp* timeStamp)
{
    timeline->waitStart = AudioTimeStamp{};
    VLTimelineSetState(timeline, position, timeline->loopStart, timeline->loopEnd, timeStamp);
}

double VLTimelineTimeAtTime(VLTimeline* timeline, const AudioTimeStamp* timeStamp)
{
    AudioTimeStamp anchor;
    if (!VLTimelineIsStarted(timeline) || !anchorOf(timeline, anchor) || timeStamp == nullptr || !isValid(*timeStamp))
        return timeline->idleTime;
    const double rate = timeline->format.mSampleRate;
    // The completed base is stored back for later calls. At sample time 12000 with base 9600 and a
    // loop from 100 to 300, position 2400 folds to 200.
    if (!timeline->baseTime.sampleTimeValid()) complete(timeline->baseTime, anchor, rate);
    AudioTimeStamp t = *timeStamp;
    if (!t.sampleTimeValid()) complete(t, anchor, rate);
    return fold(t.mSampleTime - timeline->baseTime.mSampleTime, timeline->loopStart, timeline->loopEnd);
}

void VLTimelineStartAtTime(VLTimeline* timeline, const AudioTimeStamp* timeStamp)
{
    if (VLTimelineIsStarted(timeline) || timeStamp == nullptr || !isValid(*timeStamp)) return;
    AudioTimeStamp t = *timeStamp;
    AudioTimeStamp anchor;
    if (anchorOf(timeline, anchor)) complete(t, anchor, timeline->format.mSampleRate);
    // The wait is the start stamp itself, while the base lies idleTime samples earlier. Resuming
    // position 400 at sample time 10000 gives base 9600 and wait 10000, so rendering begins at
    // position 400 and not at 0.
    timeline->waitStart = t;
    VLTimelineSetState(timeline, static_cast<std::int64_t>(timeline->idleTime), timeline->loopStart,
                       timeline->loopEnd, &t);
}

void VLTimelineStart(VLTimeline* timeline)
{
    if (VLTimelineIsStarted(timeline)) return;
    for (int waited = 0; timeline->lastRenderFrames.load(std::memory_order_acquire) == 0; ++waited) {
        if (waited >= 1000) return; // the engine is not rendering
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A nonzero frame count read with acquire means the stamp stored before it is visible too. A
    // latest cycle at 9600 with 512 frames gives a start at 10112.
    AudioTimeStamp t = VLTimelineLastRenderTime(timeline);
    shift(t, timeline->lastRenderFrames.load(std::memory_order_acquire), timeline->format.mSampleRate);
    VLTimelineStartAtTime(timeline, &t);
}

void VLTimelineStop(VLTimeline* timeline)
{
    const AudioTimeStamp now = hostStampNow();
    // The position has to be taken while the base time is still set; once that is cleared,
    // VLTimelineTimeAtTime returns the old idleTime.
    timeline->idleTime = VLTimelineTimeAtTime(timeline, &now);
    timeline->baseTime = AudioTimeStamp{};
    timeline->waitStart = AudioTimeStamp{};
    VLTimelineSynchronize(timeline);
    // Hand-over: wait until the render side has taken the stop record, or is outside a render
    // step (its next step takes the record before calling back). The fences pair with the render
    // step's, so one side always sees the other's write.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    while (timeline->inRender.load(std::memory_order_seq_cst) &&
           timeline->messageQueue.fillCount.load(std::memory_order_seq_cst) != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

AudioTimeStamp VLTimelineLastRenderTime(const VLTimeline* timeline)
{
    AudioTimeStamp t{};
    for (;;) {
        const std::uint32_t before = timeline->renderSequence.load(std::memory_order_acquire);
        t.mSampleTime = timeline->lastRenderSampleTime.load(std::memory_order_relaxed);
        t.mHostTime = timeline->lastRenderHostTime.load(std::memory_order_relaxed);
        t.mFlags = timeline->lastRenderFlags.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // An odd count means a write is under way, a changed one that a write happened between the
        // reads; either way the fields may mix two cycles and are read again.
        if ((before & 1u) == 0 && timeline->renderSequence.load(std::memory_order_relaxed) == before) return t;
        std::this_thread::yield();
    }
}

void VLTimelineClearLastRenderTime(VLTimeline* timeline)
{
    timeline->lastRenderSampleTime.store(0.0, std::memory_order_relaxed);
    timeline->lastRenderHostTime.store(0, std::memory_order_relaxed);
    timeline->lastRenderFlags.store(0, std::memory_order_release);
}

void VLTimelineRender(VLTimeline* timeline, const AudioTimeStamp* timeStamp, std::uint32_t frames,
                      AudioBufferList* ioData)
{
    (void)ioData; // the callback is given no buffer list
    // The flag goes up before the queue is looked at; in the other order a stop could see no
    // render step while this one still ran on the old state.
    timeline->inRender.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    applyRecords(timeline);

    const AudioTimeStamp& T = *timeStamp;
    const double rate = timeline->format.mSampleRate;
    if (!timeline->anchorComplete.load(std::memory_order_relaxed) && isComplete(T)) {
        timeline->anchorTime = T;
        timeline->anchorComplete.store(true, std::memory_order_release);
    }
    const std::uint32_t sequence = timeline->renderSequence.load(std::memory_order_relaxed);
    // The count is odd during the three stores and even afterwards, for example 4, 5, 6.
    timeline->renderSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    timeline->lastRenderSampleTime.store(T.mSampleTime, std::memory_order_relaxed);
    timeline->lastRenderHostTime.store(T.mHostTime, std::memory_order_relaxed);
    timeline->lastRenderFlags.store(T.mFlags & kAudioTimeStampSampleHostTimeValid, std::memory_order_relaxed);
    timeline->renderSequence.store(sequence + 2, std::memory_order_release);
    timeline->lastRenderFrames.store(frames, std::memory_order_release);

    // Every exit past this point lowers the flag; a return that left it up could keep
    // VLTimelineStop waiting.
    auto done = [&] { timeline->inRender.store(false, std::memory_order_seq_cst); };
    if (!isValid(timeline->_baseTime) || !T.sampleTimeValid()) return done();
    // A base set before the anchor existed may lack one clock, which the current stamp fills in.
    // If it still has no sample time, the position is unknown and the cycle is passed over.
    if (!isComplete(timeline->_baseTime) && isComplete(T)) complete(timeline->_baseTime, T, rate);
    if (!timeline->_baseTime.sampleTimeValid()) return done();

    // Frames before the wait time are not handed over.
    double wait = 0.0;
    if (isValid(timeline->_waitStart)) {
        if (!timeline->_waitStart.sampleTimeValid() && timeline->anchorComplete.load(std::memory_order_relaxed))
            complete(timeline->_waitStart, timeline->anchorTime, rate);
        if (timeline->_waitStart.sampleTimeValid())
            wait = timeline->_waitStart.mSampleTime - timeline->_baseTime.mSampleTime;
    }
    // The wait is now a timeline position of at least 0, so frames at negative positions are held
    // back even without a wait time.
    const auto w = static_cast<std::int64_t>(wait > 0.0 ? wait : 0.0);

    AudioTimeStamp S{};
    S.mSampleTime = T.mSampleTime - timeline->_baseTime.mSampleTime;
    S.mHostTime = T.mHostTime;
    S.mFlags = kAudioTimeStampSampleHostTimeValid;
    std::uint32_t remaining = frames;
    if (S.mSampleTime < static_cast<double>(w)) {
        // With wait 400 and a 512-frame cycle at position 300, the delay is 100: 412 frames
        // remain, the stamp moves to 400 and the callback gets buffer offset 100.
        const double delay = static_cast<double>(w) - S.mSampleTime;
        if (delay >= static_cast<double>(frames)) return done();
        const auto d = static_cast<std::int64_t>(delay);
        remaining = frames - static_cast<std::uint32_t>(d);
        shift(S, d, rate);
    }

    const std::uint32_t loopStart = timeline->_loopStart;
    const std::uint32_t loopEnd = timeline->_loopEnd;
    if (!hasLoop(loopStart, loopEnd)) {
        if (timeline->callBack != nullptr && remaining > 0)
            timeline->callBack(timeline->callbackRef, &S, remaining, frames - remaining, nullptr);
        return done();
    }
    // This position runs on unfolded while the stamp holds the folded one. With a loop from 100 to
    // 300 and 512 frames from position 750, the stretches are 150 frames at 150, 200 at 100 and
    // 162 at 100, with offsets 0, 150 and 350.
    double u = S.mSampleTime;
    while (remaining > 0) {
        if (u >= loopEnd) S.mSampleTime = fold(u, loopStart, loopEnd);
        const double left = static_cast<double>(loopEnd) - S.mSampleTime;
        std::uint32_t n = left >= static_cast<double>(remaining) ? remaining : static_cast<std::uint32_t>(left);
        if (n == 0) n = 1; // a fraction of a sample before the loop end still advances
        if (timeline->callBack != nullptr)
            timeline->callBack(timeline->callbackRef, &S, n, frames - remaining, nullptr);
        shift(S, n, rate);
        u += n;
        remaining -= n;
    }
    done();
}
