#pragma once

#include <chrono>

// The one clock that run loops, timers, delayed queue work and time-outs read: the
// steady clock, unless a test has installed a `VirtualClock`, which stands still
// until it is advanced. Time points are steady-clock time points either way; a
// virtual clock starts at the present time of the clock it replaces. Every member
// may be called from any thread, the render thread included.
class LoopClock {
public:
    using duration = std::chrono::steady_clock::duration;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::steady_clock::time_point;
    static constexpr bool is_steady = true;

    // The present time of the installed clock.
    static time_point now() noexcept;

    // True while a virtual clock is installed.
    static bool isVirtual() noexcept;

    // A span of `seconds`: 0 for non-finite or non-positive values, at most 1e9 seconds.
    static duration span(double seconds) noexcept;

    // The time `seconds` after `from`: `from` itself for non-finite or non-positive
    // values, the end of time beyond 1e9 seconds (a wait without limit).
    static time_point deadline(time_point from, double seconds) noexcept;

private:
    friend class VirtualClock;

    // Installs a virtual clock standing at `at`, or (`on` false) the steady clock again.
    static void setVirtual(bool on, time_point at) noexcept;

    // Moves the virtual present time forward to `to`, never back; returns the present time.
    static time_point moveVirtualTo(time_point to) noexcept;
};
