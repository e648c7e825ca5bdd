#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// The wake of a group of nodes that a render plan leaves out as one while every node of it
// rests (see "Resting groups" in AVAudioNode.hpp). Whatever may make a node of the group sound
// again or change its state raises the wake (a parameter set, a start or stop, an event
// scheduled, a tap, a hold for a caller's render); the plan renders the whole group in the
// next cycle and looks again whether it rests.
//
// Wakes are never freed: a node may keep a wake after its group is gone (a stale raise only
// costs the group that took the wake over one cycle of rendering), so raising is always safe.
// `acquire` and `release` run on the control thread; `raise` on any thread; `take` and
// `raised` on the render thread. Lock-free past `acquire`.
class NodeWake {
public:
    // A wake, raised; null when none can be made. Control thread.
    static NodeWake* acquire();
    // Gives a wake back for another group. Control thread.
    static void release(NodeWake* wake) noexcept;

    // Any thread: what happened before the raise is seen by the render after the next `take`.
    void raise() noexcept { raised_.store(true, std::memory_order_release); }
    // Render thread.
    bool raised() const noexcept { return raised_.load(std::memory_order_acquire); }
    // Lowers the wake before the group renders: a raise from now on wakes the next cycle. Render thread.
    void take() noexcept {
        if (raised_.load(std::memory_order_relaxed)) raised_.exchange(false, std::memory_order_acq_rel);
    }

private:
    std::atomic<bool> raised_{true};
    NodeWake* nextFree_ = nullptr;
};

// Every raise of any node's or unit's wake, counted whether it has a group or not: a plan
// that finds the count where it left it knows that no node and no unit of the process told a
// change meanwhile. Raised after the change and after the unit's own count (see
// AUAudioUnit::changeCount), so a plan that reads it first and a unit's count after sees both.
inline std::atomic<std::uint32_t> wakeRaises{0};

// Counts the raise, and raises `wake` when there is one. Any thread.
inline void raiseWake(const std::atomic<NodeWake*>& wake) noexcept {
    wakeRaises.fetch_add(1, std::memory_order_release);
    if (NodeWake* w = wake.load(std::memory_order_acquire)) w->raise();
}

} // namespace platform
