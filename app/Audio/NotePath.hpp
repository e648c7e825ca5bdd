#pragma once

#include "platform/foundation/BoundedEventQueue.hpp"

#include "platform/avfaudio/AVAudioTypes.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class AVAudioEngine;

// One note-path event: what it is, for whom, and its values. Plain data.
struct NoteEvent {
    // Who applies it: the sound source or the engine owner.
    enum class Target : std::uint8_t { source = 0, owner = 1 };
    Target target = Target::source;
    std::uint8_t kind = 0; // the target's own event code
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    std::int8_t layer = 0;
    bool flag = false;
    std::uint32_t offset = 0; // sample offset within the cycle
    double value1 = 0;
    double value2 = 0;
};

// What applies note-path events: one at a time, in arrival order, on the path's consumer.
class NoteEventTarget {
public:
    virtual ~NoteEventTarget() = default;
    virtual void applyNoteEvent(const NoteEvent& event) = 0;
    // Runs the delayed actions due now. Consumer.
    virtual void fireDueActions() {}
    // One rendered cycle of `frames` frames begins; delayed actions count it. Consumer.
    virtual void advanceFrames(std::uint32_t frames) { (void)frames; }
};

// The one owner of the instrument's note state (held notes, voice lists, the sequencer's held
// keys): every event that touches it enters one bounded lock-free multi-producer queue and is
// applied, one at a time in arrival order, by one consumer. The consumer is a pre-render step
// of the engine's cycle, so the sampler events it sends reach that cycle; while the engine does
// not run, the submitting thread applies the queue at once. A full queue drops the event and
// counts it. Control thread for construction, `attach` and `detach`; `submit` any thread.
class NotePath {
public:
    static constexpr std::size_t kCapacity = 1024;

    NotePath() = default;
    ~NotePath();
    NotePath(const NotePath&) = delete;
    NotePath& operator=(const NotePath&) = delete;

    // Becomes the pre-render step of `engine` (replacing the path attached before). Control thread.
    void attach(const std::shared_ptr<AVAudioEngine>& engine);
    // Leaves the engine; once this returns no cycle applies events any more. Control thread.
    void detach();

    // The applier of each target (null: events for it are dropped). Control thread, before events flow.
    void setTarget(NoteEvent::Target target, NoteEventTarget* applier) noexcept;

    // Queues the event and, while no engine renders, applies the queue at once. False when the
    // queue was full (the event is dropped and counted). Any thread.
    bool submit(const NoteEvent& event) noexcept;

    // Applies every queued event, then the delayed actions due; `frames` is the length of the
    // cycle about to render (0 outside a cycle). Skips when another thread is the consumer now.
    // Consumer.
    void drain(std::uint32_t frames) noexcept;

    std::uint64_t droppedCount() const noexcept { return queue_.droppedCount(); }

private:
    static void preRenderStep(void* context, AVAudioFrameCount frames) noexcept;
    bool engineRenders() const noexcept;

    BoundedEventQueue<NoteEvent, kCapacity> queue_;
    std::array<std::atomic<NoteEventTarget*>, 2> targets_{};
    std::atomic<bool> consuming_{false};
    std::weak_ptr<AVAudioEngine> engine_;
    std::atomic<AVAudioEngine*> renderingEngine_{nullptr};
};
