#include "platform/audiounit/RenderEventQueue.hpp"

#include <bit>
#include <cstdint>

namespace platform {

RenderEventQueue::RenderEventQueue(std::size_t capacity)
    : cells_(std::make_unique<Cell[]>(std::bit_ceil(capacity < 2 ? std::size_t{2} : capacity))),
      mask_(std::bit_ceil(capacity < 2 ? std::size_t{2} : capacity) - 1) {
    for (std::size_t i = 0; i <= mask_; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
}

bool RenderEventQueue::push(const AURenderEvent& event) noexcept {
    std::size_t position = enqueuePosition_.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
        cell = &cells_[position & mask_];
        const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
        const auto difference =
            static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
        if (difference == 0) {
            if (enqueuePosition_.compare_exchange_weak(position, position + 1,
                                                       std::memory_order_relaxed))
                break;
        } else if (difference < 0) {
            return false;
        } else {
            position = enqueuePosition_.load(std::memory_order_relaxed);
        }
    }
    cell->event = event;
    cell->sequence.store(position + 1, std::memory_order_release);
    return true;
}

bool RenderEventQueue::pop(AURenderEvent& event) noexcept {
    std::size_t position = dequeuePosition_.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
        cell = &cells_[position & mask_];
        const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
        const auto difference =
            static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position + 1);
        if (difference == 0) {
            if (dequeuePosition_.compare_exchange_weak(position, position + 1,
                                                       std::memory_order_relaxed))
                break;
        } else if (difference < 0) {
            return false;
        } else {
            position = dequeuePosition_.load(std::memory_order_relaxed);
        }
    }
    event = cell->event;
    cell->sequence.store(position + mask_ + 1, std::memory_order_release);
    return true;
}

} // namespace platform
