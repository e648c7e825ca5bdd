#include "platform/audiounit/RenderEventSchedule.hpp"

#include <algorithm>

namespace platform {

namespace {

// Times from the immediate value up to this many frames past it are relative to the cycle.
constexpr AUEventSampleTime kImmediateRange = AUEventSampleTime{1} << 31;

AUEventSampleTime resolve(AUEventSampleTime t, AUEventSampleTime cycleStart) noexcept {
    if (t >= AUEventSampleTimeImmediate && t < AUEventSampleTimeImmediate + kImmediateRange)
        return cycleStart + (t - AUEventSampleTimeImmediate);
    return t;
}

} // namespace

RenderEventSchedule::RenderEventSchedule(std::size_t capacity)
    : capacity_(static_cast<std::uint32_t>(std::clamp<std::size_t>(capacity, 1, std::uint32_t{1} << 30))),
      pending_(std::make_unique<AURenderEvent[]>(capacity_)), inbox_(std::make_unique<RenderEventQueue>(capacity_)) {}

bool RenderEventSchedule::scheduleParameter(AUEventSampleTime eventSampleTime,
                                            AUAudioFrameCount rampDurationSampleFrames,
                                            AUParameterAddress parameterAddress, AUValue value) noexcept {
    AURenderEvent event;
    event.parameter = AUParameterEvent{};
    event.parameter.eventSampleTime = eventSampleTime;
    event.parameter.eventType =
        rampDurationSampleFrames == 0 ? AURenderEventType::Parameter : AURenderEventType::ParameterRamp;
    event.parameter.rampDurationSampleFrames = rampDurationSampleFrames;
    event.parameter.parameterAddress = parameterAddress;
    event.parameter.value = value;
    return push(event);
}

bool RenderEventSchedule::scheduleMIDI(AUEventSampleTime eventSampleTime, std::uint8_t cable,
                                       std::size_t length, const std::uint8_t* bytes) noexcept {
    if (length == 0 || length > 3 || bytes == nullptr) return false;
    AURenderEvent event;
    event.MIDI = AUMIDIEvent{};
    event.MIDI.eventSampleTime = eventSampleTime;
    event.MIDI.eventType = AURenderEventType::MIDI;
    event.MIDI.cable = cable;
    event.MIDI.length = static_cast<std::uint16_t>(length);
    std::copy(bytes, bytes + length, event.MIDI.data);
    return push(event);
}

bool RenderEventSchedule::push(const AURenderEvent& event) noexcept {
    if (!inbox_->push(event)) return false;
    inboxFilled_.store(true, std::memory_order_release);
    return true;
}

void RenderEventSchedule::insertPending(const AURenderEvent& event) noexcept {
    // Stable insertion by time: the new event goes after every event of the same or earlier time.
    std::uint32_t i = pendingCount_;
    while (i > 0 && pending_[i - 1].head.eventSampleTime > event.head.eventSampleTime) {
        pending_[i] = pending_[i - 1];
        --i;
    }
    pending_[i] = event;
    ++pendingCount_;
}

const AURenderEvent* RenderEventSchedule::beginCycle(AUEventSampleTime cycleStart,
                                                     AUAudioFrameCount frameCount) noexcept {
    if (pendingCount_ == 0 && !hasStash_ && !inboxFilled_.load(std::memory_order_relaxed)) return nullptr;
    // Drop what the previous cycle delivered.
    if (deliveredCount_ > 0) {
        std::copy(pending_.get() + deliveredCount_, pending_.get() + pendingCount_, pending_.get());
        pendingCount_ -= deliveredCount_;
        deliveredCount_ = 0;
    }
    // Move the inbox into the pending list while there is room; an event that finds the list
    // full waits in the stash for a later cycle.
    if (hasStash_ && pendingCount_ < capacity_) {
        insertPending(stash_);
        hasStash_ = false;
    }
    // Taken before the inbox is read (acquiring what the pushes that set it wrote): a push that
    // lands after the take sets it again for the next cycle.
    const bool filled = inboxFilled_.load(std::memory_order_relaxed) &&
                        inboxFilled_.exchange(false, std::memory_order_acq_rel);
    AURenderEvent event;
    while (filled && !hasStash_ && inbox_->pop(event)) {
        event.head.eventSampleTime = resolve(event.head.eventSampleTime, cycleStart);
        event.head.next = nullptr;
        if (pendingCount_ < capacity_) {
            insertPending(event);
        } else {
            stash_ = event;
            hasStash_ = true;
        }
    }
    // Events left in the inbox behind a full list are read again next cycle.
    if (filled && hasStash_) inboxFilled_.store(true, std::memory_order_relaxed);
    const AUEventSampleTime cycleEnd = cycleStart + static_cast<AUEventSampleTime>(frameCount);
    std::uint32_t due = 0;
    while (due < pendingCount_ && pending_[due].head.eventSampleTime < cycleEnd) ++due;
    for (std::uint32_t i = 0; i < due; ++i) pending_[i].head.next = i + 1 < due ? &pending_[i + 1] : nullptr;
    deliveredCount_ = due;
    return due > 0 ? &pending_[0] : nullptr;
}

void RenderEventSchedule::clear() noexcept {
    inboxFilled_.store(false, std::memory_order_relaxed);
    AURenderEvent event;
    while (inbox_->pop(event)) {
    }
    pendingCount_ = 0;
    deliveredCount_ = 0;
    hasStash_ = false;
}

} // namespace platform
