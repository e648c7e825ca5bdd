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
            ++used_;
            if (slot.dueFrame < soonest_) soonest_ = slot.dueFrame;
            return true;
        }
        return false;
    }

    // Runs `fire(action)` for every action due by the current frame, earliest first
    // (ties in the order they were scheduled).
    template <class Fire>
    void fireDue(Fire&& fire) {
        // Nothing is due before the soonest deadline, so a cycle without one scans no slot.
        if (used_ == 0 || soonest_ > now_) return;
        for (;;) {
            Slot* next = nullptr;
            std::uint64_t later = kNever;
            for (Slot& slot : slots_) {
                if (!slot.used) continue;
                if (slot.dueFrame > now_) {
                    if (slot.dueFrame < later) later = slot.dueFrame;
                } else if (!next || slot.dueFrame < next->dueFrame ||
                           (slot.dueFrame == next->dueFrame && slot.order < next->order)) {
                    next = &slot;
                }
            }
            if (!next) {
                soonest_ = later;
                return;
            }
            next->used = false;
            --used_;
            // What the action schedules lowers the soonest deadline again.
            soonest_ = 0;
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
        used_ = 0;
        soonest_ = kNever;
    }

private:
    struct Slot {
        std::uint64_t dueFrame = 0;
        Action action{};
        bool used = false;
        std::uint64_t order = 0;
    };
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};

    std::array<Slot, Capacity> slots_{};
    std::size_t used_ = 0;
    std::uint64_t soonest_ = kNever;
    std::uint64_t now_ = 0;
    std::uint64_t nextOrder_ = 0;
};
