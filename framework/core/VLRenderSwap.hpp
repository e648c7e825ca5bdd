#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

// An object the render thread reads that the control thread replaces whole: the control
// thread builds the new one aside and publishes it with one pointer exchange; the render
// thread takes up whatever is published when it enters a cycle. The replaced object is
// freed on the control thread once no cycle that may have read it is still running (the
// control thread waits for that cycle to end; the render thread never waits, allocates or
// frees).
template <class T>
class VLRenderSwap {
public:
    VLRenderSwap() = default;
    VLRenderSwap(const VLRenderSwap&) = delete;
    VLRenderSwap& operator=(const VLRenderSwap&) = delete;
    ~VLRenderSwap() { delete current_.exchange(nullptr); }

    // Publishes `next` (null: nothing) and frees the object it replaces. Control thread.
    void publish(std::unique_ptr<T> next) noexcept {
        T* old = current_.exchange(next.release(), std::memory_order_seq_cst);
        if (old == nullptr) return;
        const std::uint64_t epoch = epoch_.load(std::memory_order_seq_cst);
        if (epoch & 1u)
            while (epoch_.load(std::memory_order_seq_cst) == epoch) std::this_thread::yield();
        delete old;
    }

    // Whether an object is published. Any thread.
    bool published() const noexcept { return current_.load(std::memory_order_acquire) != nullptr; }

    // The published object for one cycle (null: none), until the matching `leave`. Render thread.
    T* enter() noexcept {
        epoch_.fetch_add(1, std::memory_order_seq_cst);
        return current_.load(std::memory_order_seq_cst);
    }
    void leave() noexcept { epoch_.fetch_add(1, std::memory_order_seq_cst); }

private:
    std::atomic<T*> current_{nullptr};
    // Odd while a cycle runs.
    std::atomic<std::uint64_t> epoch_{0};
};
