#pragma once

#include "platform/foundation/Timer.hpp"

#include <functional>
#include <memory>

// Runs a block once, a given number of seconds after creation, on the creating
// thread's run loop. The pending timer holds the action, so an action stays alive
// until it fires even when its creator keeps no reference; destroying it (possible
// once it has fired, or when the run loop drops an invalidated timer) invalidates
// the timer. Create on a thread whose run loop runs (the main thread in practice);
// the block runs on that thread.
class VLScheduledAction : public std::enable_shared_from_this<VLScheduledAction> {
public:
    // Stores both and schedules a one-shot timer `interval` seconds from now.
    static std::shared_ptr<VLScheduledAction> create(double interval, std::function<void()> block);

    ~VLScheduledAction();
    VLScheduledAction(const VLScheduledAction&) = delete;
    VLScheduledAction& operator=(const VLScheduledAction&) = delete;

    double interval() const noexcept { return interval_; }
    // The pending timer; null once the action has fired.
    std::shared_ptr<Timer> timer() const noexcept { return timer_; }

    // The timer's action: runs the block if `timer` is still valid. Loop's thread.
    void fire(Timer& timer);

private:
    VLScheduledAction(double interval, std::function<void()> block);
    void schedule();

    double interval_;
    std::function<void()> block_;
    std::shared_ptr<Timer> timer_;
};
