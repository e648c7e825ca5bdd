#pragma once

#include "platform/audiounit/AURenderEvent.hpp"

#include <atomic>
#include <cstddef>
#include <memory>

namespace platform {

// A bounded multi-producer, single-consumer queue of render events.
//
// Producers (control threads, the MIDI thread, the render thread itself) push
// without locking or allocating; the render thread pops at the start of each
// cycle. A push into a full queue fails and the event is dropped. The cells are
// allocated once by the constructor.
class RenderEventQueue {
public:
    // A queue that holds up to `capacity` events, rounded up to a power of two. Control thread.
    explicit RenderEventQueue(std::size_t capacity);

    // Adds an event; false when the queue is full. Any thread; lock-free.
    bool push(const AURenderEvent& event) noexcept;

    // Takes the oldest event into `event`; false when the queue is empty. Render thread.
    bool pop(AURenderEvent& event) noexcept;

    // Whether no event waits (a push in progress counts as waiting). Render thread.
    bool empty() const noexcept {
        return enqueuePosition_.load(std::memory_order_acquire) == dequeuePosition_.load(std::memory_order_relaxed);
    }

    // Events the queue can hold. Any thread.
    std::size_t capacity() const noexcept { return mask_ + 1; }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        AURenderEvent event;
    };

    std::unique_ptr<Cell[]> cells_;
    std::size_t mask_;
    alignas(64) std::atomic<std::size_t> enqueuePosition_{0};
    alignas(64) std::atomic<std::size_t> dequeuePosition_{0};
};

} // namespace platform
