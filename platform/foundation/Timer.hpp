#pragma once

#include "platform/foundation/LoopClock.hpp"

#include <functional>
#include <memory>
#include <mutex>

class RunLoop;

// A one-shot or repeating timer on a run loop, dated by the `LoopClock`. The loop
// holds a scheduled timer (and so whatever its block holds) until the timer is
// invalidated or, for a one-shot timer, has fired. A repeating timer fires every `timeInterval` seconds
// measured from its scheduled dates, skipping dates that passed while the loop
// was busy. A one-shot timer stays valid while its block runs and is invalid
// afterwards. `invalidate` and `isValid` may be called from any thread except the
// render thread; the block runs on the loop's thread.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;
    using Clock = LoopClock;

    // The shortest interval of a repeating timer; shorter ones are raised to it.
    static constexpr double kMinimumRepeatInterval = 0.0001;

    // A timer scheduled on the calling thread's run loop; it first fires after
    // `interval` seconds (0 or less: on the loop's next pass).
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);

    // A timer that is not scheduled yet; add it with `RunLoop::addTimer`.
    static std::shared_ptr<Timer> make(double interval, bool repeats, Block block);

    // Stops the timer for good; the loop releases it (and its block) on its next pass.
    void invalidate();

    bool isValid() const;
    double timeInterval() const noexcept { return interval_; }
    bool repeats() const noexcept { return repeats_; }

    // Runs the block now, as if the timer fired (a one-shot timer is then invalid).
    // Loop's thread.
    void fire();

    Timer(double interval, bool repeats, Block block);

private:
    friend class RunLoop;

    Clock::time_point fireDate() const;
    // Called by the loop when the timer is due; returns whether it stays scheduled.
    bool fireFromLoop(Clock::time_point now);
    // Releases the block on the loop's thread once the loop has dropped the timer.
    void releaseBlock();
    // Moves the fire date when the loop's clock changes, keeping the remaining delay.
    void shiftFireDate(Clock::duration shift);

    mutable std::mutex mutex_;
    double interval_;
    bool repeats_;
    bool valid_ = true;
    Clock::time_point fireDate_;
    Block block_;
};
