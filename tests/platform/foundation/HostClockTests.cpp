/*
 * Checks that the tick counter runs in nanoseconds, by its timebase and across a short sleep.
 */
#include "platform/foundation/HostClock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(HostClock, TicksAreMonotonicNanosecondsWithTimebaseOneOverOne) {
    mach_timebase_info_data_t info{0, 0};
    EXPECT_EQ(mach_timebase_info(&info), 0);
    EXPECT_EQ(info.numer, 1u);
    EXPECT_EQ(info.denom, 1u);
    const auto before = mach_absolute_time();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto after = mach_absolute_time();
    // The sleep lasts at least 5 ms, or 5,000,000 ticks; the wide upper bound tolerates a busy
    // machine.
    EXPECT_GE(after - before, 5'000'000u);
    EXPECT_LT(after - before, 5'000'000'000u);
}
