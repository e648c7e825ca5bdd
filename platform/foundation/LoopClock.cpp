/*
 * Gives the present time from the steady clock or, while a virtual clock is installed, from an
 * atomic tick count, and turns seconds into spans and deadlines.
 */
#include "platform/foundation/LoopClock.hpp"

#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> virtualInstalled{false};
// The virtual present time, as ticks since the steady clock's epoch.
std::atomic<LoopClock::rep> virtualTicks{0};

} // namespace

LoopClock::time_point LoopClock::now() noexcept {
    if (virtualInstalled.load(std::memory_order_acquire))
        return time_point(duration(virtualTicks.load(std::memory_order_acquire)));
    return std::chrono::steady_clock::now();
}

bool LoopClock::isVirtual() noexcept { return virtualInstalled.load(std::memory_order_acquire); }

LoopClock::duration LoopClock::span(double seconds) noexcept {
    if (!std::isfinite(seconds) || seconds <= 0) return duration::zero();
    // Capping before the cast keeps the result in range: with nanosecond ticks, 1e9 seconds are
    // 1e18, below the 64-bit limit of about 9.2e18.
    if (seconds > 1e9) seconds = 1e9;
    return std::chrono::duration_cast<duration>(std::chrono::duration<double>(seconds));
}

LoopClock::time_point LoopClock::deadline(time_point from, double seconds) noexcept {
    if (seconds > 1e9) return time_point::max();
    return from + span(seconds);
}

void LoopClock::setVirtual(bool on, time_point at) noexcept {
    // The ticks are stored first, so a thread that sees the flag set also sees the starting time.
    virtualTicks.store(at.time_since_epoch().count(), std::memory_order_release);
    virtualInstalled.store(on, std::memory_order_release);
}

LoopClock::time_point LoopClock::moveVirtualTo(time_point to) noexcept {
    const rep target = to.time_since_epoch().count();
    rep present = virtualTicks.load(std::memory_order_acquire);
    // Several threads may advance at once; the present time only moves forward.
    while (present < target &&
           !virtualTicks.compare_exchange_weak(present, target, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
    // After a successful exchange present still holds the old value, so the later of the two is
    // the time now standing.
    return time_point(duration(present < target ? target : present));
}
