/*
 * Serves host time from the steady clock in nanoseconds, so the timebase is 1/1 and a tick count
 * needs no scaling.
 */
#include "platform/foundation/HostClock.hpp"

#include <chrono>

int mach_timebase_info(mach_timebase_info_data_t* info) noexcept {
    if (info) {
        info->numer = 1;
        info->denom = 1;
    }
    return 0;
}

std::uint64_t mach_absolute_time() noexcept {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}
