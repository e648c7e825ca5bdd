#pragma once

#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/audiounit/RenderEventQueue.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// The scheduled render events of one unit: a lock-free inbox that any thread
// schedules into, and the render thread's time-ordered list of pending events.
//
// At the start of each cycle the render thread moves the inbox into the pending
// list (an immediate time becomes the cycle's first frame, immediate plus n its
// frame n), keeps the list ordered by time (events of equal time in the order
// they were scheduled), and hands the events that fall before the cycle's end to
// the unit as one linked list. Later events stay pending for later cycles.
class RenderEventSchedule {
public:
    // Room for `capacity` scheduled and `capacity` pending events, allocated here. Control thread.
    explicit RenderEventSchedule(std::size_t capacity = 1024);

    // Schedules a parameter (duration 0) or parameter-ramp event; false when full. Any thread; lock-free.
    bool scheduleParameter(AUEventSampleTime eventSampleTime, AUAudioFrameCount rampDurationSampleFrames,
                           AUParameterAddress parameterAddress, AUValue value) noexcept;

    // Schedules a MIDI message of 1 to 3 bytes on a cable; false when full or malformed. Any thread; lock-free.
    bool scheduleMIDI(AUEventSampleTime eventSampleTime, std::uint8_t cable, std::size_t length,
                      const std::uint8_t* bytes) noexcept;

    // Builds the event list of the cycle starting at `cycleStart` with `frameCount` frames and
    // returns its first event, or null. The list is valid until the next call. Render thread.
    const AURenderEvent* beginCycle(AUEventSampleTime cycleStart, AUAudioFrameCount frameCount) noexcept;

    // Drops every scheduled and pending event. Control thread, while not rendering.
    void clear() noexcept;

    // Whether no event is scheduled or pending. Render thread.
    bool idle() const noexcept {
        return pendingCount_ == 0 && !hasStash_ && !inboxFilled_.load(std::memory_order_relaxed);
    }

    // Events waiting in the pending list after the last cycle. Render thread, or while not rendering.
    std::size_t pendingCount() const noexcept { return pendingCount_; }

private:
    void insertPending(const AURenderEvent& event) noexcept;
    bool push(const AURenderEvent& event) noexcept;

    // What `idle` reads, first and in eight bytes: an engine asks every unit each cycle, and
    // the unit keeps these beside the other words it reads then (see AUAudioUnit).
    // `inboxFilled_` is set after every push; the render thread takes it before it empties the
    // inbox, so a cycle with nothing scheduled never reads the queue's positions.
    std::atomic<bool> inboxFilled_{false};
    bool hasStash_ = false;
    std::uint32_t pendingCount_ = 0;
    std::uint32_t deliveredCount_ = 0;
    std::uint32_t capacity_;
    std::unique_ptr<AURenderEvent[]> pending_;
    // On the heap: its positions sit on cache lines of their own.
    std::unique_ptr<RenderEventQueue> inbox_;
    AURenderEvent stash_;
};

} // namespace platform
