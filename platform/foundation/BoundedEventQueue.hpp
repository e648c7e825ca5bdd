#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

// A bounded lock-free queue of trivially copyable events: any number of producers, one
// consumer, arrival order kept. Each cell carries a sequence number that tells producers
// and the consumer whose turn it is (the cell-sequence design of a bounded MPMC ring). A
// push into a full queue drops the event and counts it. Neither side allocates, locks or
// waits, so the render thread may be either. `Capacity` is a power of two.
template <class Event, std::size_t Capacity>
class BoundedEventQueue {
    static_assert(std::is_trivially_copyable_v<Event>);
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity is a power of two");

public:
    BoundedEventQueue() noexcept {
        for (std::size_t i = 0; i < Capacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    BoundedEventQueue(const BoundedEventQueue&) = delete;
    BoundedEventQueue& operator=(const BoundedEventQueue&) = delete;

    // Appends the event; false (and one more dropped event) when the queue is full. Any thread.
    bool push(const Event& event) noexcept {
        std::size_t position = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position & (Capacity - 1)];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (difference == 0) {
                if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    cell.event = event;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                position = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    // The oldest event, or none when the queue is empty. The one consumer only.
    std::optional<Event> pop() noexcept {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        Cell& cell = cells_[head & (Capacity - 1)];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(head + 1) < 0) return std::nullopt;
        Event event = cell.event;
        cell.sequence.store(head + Capacity, std::memory_order_release);
        head_.store(head + 1, std::memory_order_release);
        return event;
    }

    // Whether the oldest cell holds a published event. Any thread; exact only for the consumer,
    // elsewhere a hint that may say yes once too often.
    bool hasEvent() const noexcept {
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t sequence = cells_[head & (Capacity - 1)].sequence.load(std::memory_order_acquire);
        return static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(head + 1) >= 0;
    }

    // Events refused because the queue was full. Any thread.
    std::uint64_t droppedCount() const noexcept { return dropped_.load(std::memory_order_relaxed); }

    static constexpr std::size_t capacity() noexcept { return Capacity; }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        Event event{};
    };
    std::array<Cell, Capacity> cells_;
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::size_t> head_{0};
    std::atomic<std::uint64_t> dropped_{0};
};
