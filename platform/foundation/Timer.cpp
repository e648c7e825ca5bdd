/*
 * Guards a callback, its due date and its validity with one mutex, shared by the loop that fires
 * the timer and the threads that invalidate it. Firing copies the callback under the lock and runs
 * it unlocked, because the callback receives the timer and may invalidate it, which locks again.
 * The due date counts from construction, not from scheduling.
 */
#include "platform/foundation/Timer.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <cmath>
#include <utility>

Timer::Timer(double interval, bool repeats, Block block)
    : interval_(std::isfinite(interval) ? interval : 0), repeats_(repeats), block_(std::move(block)) {
    // A zero step would keep the catch-up loop in `fireFromLoop` from ending.
    if (repeats_ && interval_ < kMinimumRepeatInterval) interval_ = kMinimumRepeatInterval;
    fireDate_ = Clock::now() + Clock::span(interval_);
}

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Block block) {
    return std::make_shared<Timer>(interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block) {
    auto timer = make(interval, repeats, std::move(block));
    RunLoop::current().addTimer(timer);
    return timer;
}

void Timer::invalidate() {
    std::lock_guard lock(mutex_);
    valid_ = false;
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

Timer::Clock::time_point Timer::fireDate() const {
    std::lock_guard lock(mutex_);
    return fireDate_;
}

void Timer::fire() {
    Block block;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        block = block_;
    }
    if (block) block(*this);
    if (!repeats_) invalidate();
}

bool Timer::fireFromLoop(Clock::time_point now) {
    Block block;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return false;
        block = block_;
        if (repeats_) {
            const auto step = Clock::span(interval_);
            // Stepping from the old date keeps the rhythm: a step of 1 s, a date of 10 and `now`
            // at 12.5 give 13.
            do {
                fireDate_ += step;
            } while (fireDate_ <= now);
        }
    }
    // The copy keeps the block alive even if it invalidates its own timer. A one-shot
    // timer is still valid while its block runs, and invalid afterwards.
    if (block) block(*this);
    if (!repeats_) invalidate();
    return isValid();
}

void Timer::shiftFireDate(Clock::duration shift) {
    std::lock_guard lock(mutex_);
    fireDate_ += shift;
}

void Timer::releaseBlock() {
    // Declared outside the locked scope, so what the block captured is destroyed after the mutex
    // is free.
    Block released;
    {
        std::lock_guard lock(mutex_);
        released = std::move(block_);
        block_ = nullptr;
    }
}
