#pragma once

#include <cstdint>

// The host clock: a monotonic tick count since an arbitrary start, with the
// timebase that turns ticks into nanoseconds (here 1/1: a tick is a nanosecond).
// It reads the steady clock even while a virtual `LoopClock` drives the run loops,
// since host times stamp audio that devices render in real time.

// Numerator and denominator of ticks-to-nanoseconds.
struct mach_timebase_info_data_t {
    std::uint32_t numer = 1;
    std::uint32_t denom = 1;
};

// Fills in the timebase; returns 0. Any thread, render thread included.
int mach_timebase_info(mach_timebase_info_data_t* info) noexcept;

// The current host time in ticks (monotonic nanoseconds). Any thread, render thread included.
std::uint64_t mach_absolute_time() noexcept;
