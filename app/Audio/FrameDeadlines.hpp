#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Delayed actions counted in rendered frames: each action is due once the frame clock has
// reached its frame, and fires at the first step at or after that frame, so an offline
// render repeats exactly. A fixed number of slots; nothing allocates. One thread at a time
// (the note path's consumer).
template <class Action, std::size_t Capacity>
class FrameDeadlines {
public:
    // Adds `action` due `delayFrames` after the clock's current frame; false when every slot is taken.
    bool schedule(std::uint64_t delayFrames, const Action& action) noexcept {
        for (Slot& slot : slots_) {
            if (slot.used) continue;
            slot = {now_ + delayFrames, action, true, nextOrder_++};
            return true;
        }
        return false;
    }

    // Runs `fire(action)` for every action due by the current frame, earliest first
    // (ties in the order they were scheduled).
    template <class Fire>
    void fireDue(Fire&& fire) {
        for (;;) {
            Slot* next = nullptr;
            for (Slot& slot : slots_)
                if (slot.used && slot.dueFrame <= now_ && (!next || slot.dueFrame < next->dueFrame ||
                                                           (slot.dueFrame == next->dueFrame && slot.order < next->order)))
                    next = &slot;
            if (!next) return;
            next->used = false;
            fire(next->action);
        }
    }

    // Moves the clock on by the frames of one rendered cycle.
    void advance(std::uint64_t frames) noexcept { now_ += frames; }
    std::uint64_t now() const noexcept { return now_; }
    std::size_t pendingCount() const noexcept {
        std::size_t n = 0;
        for (const Slot& slot : slots_) n += slot.used ? 1 : 0;
        return n;
    }
    void clear() noexcept {
        for (Slot& slot : slots_) slot.used = false;
    }

private:
    struct Slot {
        std::uint64_t dueFrame = 0;
        Action action{};
        bool used = false;
        std::uint64_t order = 0;
    };
    std::array<Slot, Capacity> slots_{};
    std::uint64_t now_ = 0;
    std::uint64_t nextOrder_ = 0;
};
