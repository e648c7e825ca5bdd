#pragma once

#include <atomic>

namespace platform {

// The switch that turns off the shortcuts nodes take when their work cannot be heard: a
// modulation effect at depth 0, a unit at no final mix, a dry/wet stage's effect while the
// stage is all dry, a peak limiter at rest, idle voices, and the engine's leaving out of nodes that cannot be heard
// (read when the engine builds its render plan). With it on, every node computes every sample the long way,
// which is the reference the shortcuts are measured against; it is off unless a test or a
// benchmark turns it on. Set it before the nodes are built and leave it while they render.
// Any thread.
class NodeFullRendering {
public:
    static bool isOn() noexcept { return flag().load(std::memory_order_relaxed); }
    static void setOn(bool on) noexcept { flag().store(on, std::memory_order_relaxed); }

private:
    static std::atomic<bool>& flag() noexcept {
        static std::atomic<bool> on{false};
        return on;
    }
};

} // namespace platform
