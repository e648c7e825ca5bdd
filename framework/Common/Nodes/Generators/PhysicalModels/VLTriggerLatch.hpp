#pragma once

#include <atomic>

// A trigger on its way from the thread that drives a node to the render thread: `arm` (with
// or without values) holds it until the render thread `take`s it at its first computed frame.
// Triggers armed before one is taken merge into one excitation, with the last values given.
class VLTriggerLatch {
public:
    enum class Kind { none, plain, withValues };

    // Any thread.
    void arm() noexcept { state_.store(kPlain, std::memory_order_release); }
    void arm(float first, float second) noexcept {
        first_.store(first, std::memory_order_relaxed);
        second_.store(second, std::memory_order_relaxed);
        state_.store(kValues, std::memory_order_release);
    }
    // Forgets an armed trigger. Control thread, not rendering.
    void clear() noexcept { state_.store(kNone, std::memory_order_relaxed); }

    // The armed trigger, if any, and its values; disarms it. Render thread.
    Kind take(float& first, float& second) noexcept {
        if (state_.load(std::memory_order_relaxed) == kNone) return Kind::none;
        const int state = state_.exchange(kNone, std::memory_order_acquire);
        if (state == kValues) {
            first = first_.load(std::memory_order_relaxed);
            second = second_.load(std::memory_order_relaxed);
            return Kind::withValues;
        }
        return state == kPlain ? Kind::plain : Kind::none;
    }
    // The same, only when `computing` (a kernel that renders no frame keeps its trigger).
    Kind takeIf(bool computing, float& first, float& second) noexcept {
        return computing ? take(first, second) : Kind::none;
    }
    bool take() noexcept {
        float a = 0.0f, b = 0.0f;
        return take(a, b) != Kind::none;
    }

private:
    static constexpr int kNone = 0, kPlain = 1, kValues = 2;
    std::atomic<int> state_{kNone};
    std::atomic<float> first_{0.0f};
    std::atomic<float> second_{0.0f};
};
