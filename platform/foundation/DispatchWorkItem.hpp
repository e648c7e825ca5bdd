#pragma once

#include <atomic>
#include <functional>
#include <memory>

// A block that can be cancelled before it runs: a cancelled item does nothing when
// performed. `cancel` and `isCancelled` may be called from any thread.
class DispatchWorkItem {
public:
    explicit DispatchWorkItem(std::function<void()> block);

    static std::shared_ptr<DispatchWorkItem> make(std::function<void()> block);

    // Runs the block unless cancelled. The thread of the queue that runs it.
    void perform();

    void cancel() noexcept { cancelled_ = true; }
    bool isCancelled() const noexcept { return cancelled_; }

private:
    std::function<void()> block_;
    std::atomic<bool> cancelled_{false};
};
