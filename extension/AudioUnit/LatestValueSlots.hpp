#pragma once

#include "app/Audio/HostParameterOrder.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>

// The latest value the unit applied to each host parameter, by its position in the host's
// tree, and whether a host still has to hear of it. A new value replaces one not yet taken,
// so a burst of changes (a preset's every parameter) waits as one value per parameter and
// nothing grows. Every operation is lock-free and allocation-free, from any thread.
class LatestValueSlots {
public:
    LatestValueSlots() noexcept {
        for (auto& slot : slots_) slot.store(0, std::memory_order_relaxed);
    }

    // The position of a parameter address in the host's tree, or none. Any thread.
    static std::optional<std::size_t> positionOf(std::uint64_t address) noexcept {
        const auto& positions = positionsByAddress();
        if (address >= positions.size() || positions[address] < 0) return std::nullopt;
        return static_cast<std::size_t>(positions[address]);
    }

    // Sets the value without asking for it to be told (the unit's starting values).
    void seed(std::size_t position, float value) noexcept {
        slots_[position].store(bitsOf(value), std::memory_order_release);
    }
    // The unit applied `value`; a host has yet to hear of it.
    void store(std::size_t position, float value) noexcept {
        slots_[position].store(bitsOf(value) | kPending, std::memory_order_release);
    }
    // The host brought `value` itself: it needs no telling, unless another value came since.
    void acknowledge(std::size_t position, float value) noexcept {
        std::uint64_t expected = bitsOf(value) | kPending;
        slots_[position].compare_exchange_strong(expected, bitsOf(value), std::memory_order_acq_rel);
    }
    // The latest value the unit applied.
    float value(std::size_t position) const noexcept {
        return std::bit_cast<float>(static_cast<std::uint32_t>(slots_[position].load(std::memory_order_acquire)));
    }
    bool isPending(std::size_t position) const noexcept {
        return (slots_[position].load(std::memory_order_acquire) & kPending) != 0;
    }
    // Calls `tell(position, value)` once for each value a host has yet to hear of, in tree
    // order, and marks it told; a value stored meanwhile waits for the next call.
    template <class Tell> void take(Tell&& tell) {
        for (std::size_t position = 0; position < slots_.size(); ++position) {
            std::uint64_t word = slots_[position].load(std::memory_order_acquire);
            if (!(word & kPending)) continue;
            if (!slots_[position].compare_exchange_strong(word, word & ~kPending, std::memory_order_acq_rel)) continue;
            tell(position, std::bit_cast<float>(static_cast<std::uint32_t>(word)));
        }
    }
    // Forgets what is waiting; the values stay.
    void clearPending() noexcept {
        for (auto& slot : slots_) slot.fetch_and(~kPending, std::memory_order_acq_rel);
    }

    static constexpr std::size_t size() noexcept { return kHostParameterCount; }

private:
    static constexpr std::uint64_t kPending = std::uint64_t{1} << 32;
    static std::uint64_t bitsOf(float value) noexcept { return std::bit_cast<std::uint32_t>(value); }
    static const std::array<std::int16_t, kBaseParameterCount>& positionsByAddress() noexcept {
        static constexpr auto positions = [] {
            std::array<std::int16_t, kBaseParameterCount> made{};
            made.fill(-1);
            for (std::size_t i = 0; i < kHostParameterOrder.size(); ++i)
                made[static_cast<std::size_t>(rawValue(kHostParameterOrder[i]))] = static_cast<std::int16_t>(i);
            return made;
        }();
        return positions;
    }

    std::array<std::atomic<std::uint64_t>, kHostParameterCount> slots_;
};
