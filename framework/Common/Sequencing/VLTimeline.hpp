#pragma once

#include "framework/Common/Sequencing/TPCircularBuffer.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>

// A sample-accurate transport clock with a plain function interface.
//
// A controlling thread starts it (now or at an audio time), stops it, moves it and gives it a
// loop; the render thread advances it once per render cycle (`VLTimelineRender`) and calls the
// callback for each stretch of frames in which it runs, with the timeline time of the stretch's
// first frame. The controller never writes the render side's copies: each change is packed into
// a 144-byte record and passed through a lock-free record queue; the render thread applies all
// waiting records at the start of its next cycle. The controller takes `messageQueueLock` only
// to drop the oldest records of a full queue; the render thread only tries it, never waits.
//
// Loops whose end is not past their start are taken as no loop, so the render step always
// advances. Stopping is a hand-over: `VLTimelineStop` returns only once no render cycle can still
// run the callback with the state from before the stop.

// The stream format the timeline converts with (its sample rate).
struct VLTimelineFormat {
    double mSampleRate = 0.0;
    std::uint32_t mChannelsPerFrame = 0;
};

// Called on the render thread for each stretch: (reference, timeline time stamp of the
// stretch's first frame, frames in the stretch, offset of the first frame in the buffer,
// buffer list, always null).
using VLTimelineCallback = void (*)(void* callbackRef, const AudioTimeStamp* timeStamp, std::uint32_t frames,
                                    std::uint32_t offset, AudioBufferList* ioData);

struct VLTimeline {
    // Controller's copies.
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;   // 0: no loop
    AudioTimeStamp baseTime{};   // audio time of timeline sample 0; zero while stopped
    AudioTimeStamp waitStart{};  // audio time before which nothing is rendered; zero when none
    // Render thread's copies, written only from queue records.
    std::uint32_t _loopStart = 0;
    std::uint32_t _loopEnd = 0;
    AudioTimeStamp _baseTime{};
    AudioTimeStamp _waitStart{};

    VLTimelineFormat format{};
    AudioTimeStamp anchorTime{};                 // first complete render stamp; written once
    std::atomic<bool> anchorComplete{false};     // publishes anchorTime to the controller
    // The latest render cycle, written by the render thread under a sequence count.
    std::atomic<std::uint32_t> renderSequence{0};
    std::atomic<double> lastRenderSampleTime{0.0};
    std::atomic<std::uint64_t> lastRenderHostTime{0};
    std::atomic<std::uint32_t> lastRenderFlags{0};
    std::atomic<std::uint32_t> lastRenderFrames{0};  // 0 until the first cycle

    void* callbackRef = nullptr;
    VLTimelineCallback callBack = nullptr;
    TPCircularBuffer messageQueue;
    std::mutex messageQueueLock;
    double idleTime = 0.0;       // the position while stopped
    std::atomic<bool> inRender{false}; // true while VLTimelineRender runs
};

// Payload of a queue record (144 bytes).
struct VLTimelineRecord {
    double loopStart;
    double loopEnd;
    AudioTimeStamp baseTime;
    AudioTimeStamp waitStart;
};
static_assert(sizeof(VLTimelineRecord) == 144);

// Resets the whole timeline (stopped at 0, no loop), stores format, callback and reference and
// creates a record queue of at least 4608 bytes. 0 on success, otherwise an error status.
// Control thread, while no render cycle runs it.
int VLTimelineInit(VLTimeline* timeline, VLTimelineFormat format, VLTimelineCallback callback, void* callbackRef);

// Starts now: at the first frame after the latest rendered buffer. Waits in 1 ms steps for the
// first render cycle, at most 1 second; without one the timeline stays stopped. Control thread.
void VLTimelineStart(VLTimeline* timeline);

// Starts at `timeStamp` (nothing is rendered before it), resuming from the stopped position;
// nothing when already started. Control thread.
void VLTimelineStartAtTime(VLTimeline* timeline, const AudioTimeStamp* timeStamp);

// Stops, keeping the position reached now, and hands over to the render side. Control thread.
void VLTimelineStop(VLTimeline* timeline);

// True while the timeline's base time is valid. Control thread.
bool VLTimelineIsStarted(const VLTimeline* timeline);

// Loops from `start` for `duration` samples (both not negative); a duration below one sample
// removes the loop. Control thread.
void VLTimelineSetLoop(VLTimeline* timeline, double start, double duration);

// Moves to `position`: at the current host time when started, else the stopped position.
// Control thread.
void VLTimelineSetTime(VLTimeline* timeline, std::int64_t position);

// Puts `position` at `timeStamp`; the timeline is started afterwards. Control thread.
void VLTimelineSetTimeAtTime(VLTimeline* timeline, std::int64_t position, const AudioTimeStamp* timeStamp);

// Sets position, loop bounds and the time at which the position holds; an invalid stamp is
// ignored. Control thread.
void VLTimelineSetState(VLTimeline* timeline, std::int64_t position, std::uint32_t loopStart, std::uint32_t loopEnd,
                        const AudioTimeStamp* timeStamp);

// Pushes a record of the controller's copies. Control thread.
void VLTimelineSynchronize(VLTimeline* timeline);

// The timeline position at `timeStamp` (the stopped position while stopped). Control thread.
double VLTimelineTimeAtTime(VLTimeline* timeline, const AudioTimeStamp* timeStamp);

// The time stamp of the latest render cycle (all zeros before the first). Control thread.
AudioTimeStamp VLTimelineLastRenderTime(const VLTimeline* timeline);

// Clears the latest render time stamp to all zeros. Control thread.
void VLTimelineClearLastRenderTime(VLTimeline* timeline);

// The render step for a cycle of `frames` frames at `timeStamp`. Render thread; allocates
// nothing, waits for nothing.
void VLTimelineRender(VLTimeline* timeline, const AudioTimeStamp* timeStamp, std::uint32_t frames,
                      AudioBufferList* ioData);
