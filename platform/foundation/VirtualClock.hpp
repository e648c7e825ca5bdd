#pragma once

#include "platform/foundation/LoopClock.hpp"

// A clock that stands still until it is advanced, installed as the process's
// `LoopClock` for the lifetime of this object (tests). It starts at the present
// time of the clock it replaces; on destruction that clock is back, and timers
// still scheduled keep the delays they had left. Scopes nest: an inner virtual
// clock continues from the outer one's present time, and the outer one continues
// from where the inner one stopped. Create and destroy on one thread, with no other
// thread relying on the clock at that moment.
class VirtualClock {
public:
    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // Moves the present time `seconds` forward (0 for non-finite or negative values,
    // at most 1e9) and runs, on the calling thread's run loop, its queued blocks and
    // every timer falling due within that span in the order of their dates, each at
    // its own date: work scheduled by that work runs too when its date falls within
    // the span. Work of other threads' loops is woken at each step and runs on those
    // threads. Any thread except the render thread; may be called from work it runs.
    void advance(double seconds);

    // The present virtual time. Any thread.
    LoopClock::time_point now() const noexcept { return LoopClock::now(); }

private:
    bool outerWasVirtual_;
};
