#include "platform/foundation/VirtualClock.hpp"

#include "platform/foundation/RunLoop.hpp"

VirtualClock::VirtualClock() : outerWasVirtual_(LoopClock::isVirtual()) {
    LoopClock::setVirtual(true, LoopClock::now());
    RunLoop::clockDidChange(LoopClock::duration::zero());
}

VirtualClock::~VirtualClock() {
    if (outerWasVirtual_) return;
    // Timers are moved before the steady clock returns, so none of them looks due early.
    const auto virtualNow = LoopClock::now();
    RunLoop::clockDidChange(std::chrono::steady_clock::now() - virtualNow);
    LoopClock::setVirtual(false, virtualNow);
    RunLoop::clockDidChange(LoopClock::duration::zero());
}

void VirtualClock::advance(double seconds) {
    RunLoop& loop = RunLoop::current();
    const auto end = LoopClock::now() + LoopClock::span(seconds);
    loop.runUntil(nullptr, 0);
    // One step per due date, so that each timer fires at its own date and work it
    // schedules within the span is found by the next step.
    while (const auto next = loop.nextFireDate()) {
        if (*next > end) break;
        LoopClock::moveVirtualTo(*next);
        RunLoop::clockDidChange(LoopClock::duration::zero());
        loop.runUntil(nullptr, 0);
    }
    LoopClock::moveVirtualTo(end);
    RunLoop::clockDidChange(LoopClock::duration::zero());
    loop.runUntil(nullptr, 0);
}
