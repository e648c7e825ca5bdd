/*
 * Passes commands from several producers to one consumer through a fixed ring of cells. A producer
 * claims a position by compare-exchange, fills the cell, then publishes it through the sequence
 * number; the consumer copies the command out and frees the cell for the next lap.
 */
#include "framework/core/Sampler/SamplerCommandQueue.hpp"

namespace VeloraCore {

// A bounded multi-producer queue after D. Vyukov: each cell's sequence number tells whether it is free for
// the producer at a position or filled for the consumer at it.

SamplerCommandQueue::SamplerCommandQueue() noexcept {
    for (std::size_t i = 0; i < kCapacity; ++i) {
        cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
}

bool SamplerCommandQueue::push(const SamplerCommand& command) noexcept {
    std::size_t position = enqueuePosition_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position % kCapacity];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
        if (difference == 0) {
            if (enqueuePosition_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.command = command;
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            // Full: with 1024 commands unread, position 1024 finds cell 0 still at sequence 1.
            return false;
        } else {
            position = enqueuePosition_.load(std::memory_order_relaxed);
        }
    }
}

bool SamplerCommandQueue::pop(SamplerCommand& command) noexcept {
    const std::size_t position = dequeuePosition_.load(std::memory_order_relaxed);
    Cell& cell = cells_[position % kCapacity];
    const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
    // A cell claimed but not yet published also reads as empty and holds back filled cells behind
    // it.
    if (static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position + 1) < 0) {
        return false;
    }
    command = cell.command;
    dequeuePosition_.store(position + 1, std::memory_order_relaxed);
    // Stored after the copy, since a producer may overwrite the cell from here on; position 0
    // leaves 1024, the value a push at position 1024 expects.
    cell.sequence.store(position + kCapacity, std::memory_order_release);
    return true;
}

} // namespace VeloraCore
