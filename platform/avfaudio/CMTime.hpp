#pragma once

#include <cstdint>

// A time as a rational number of seconds: `value` / `timescale`.
struct CMTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;  // 0: not a valid time

    // The time in seconds (0 for an invalid time). Any thread.
    double seconds() const noexcept { return timescale > 0 ? static_cast<double>(value) / timescale : 0.0; }
    bool operator==(const CMTime&) const = default;
};

// A span of time from `start` lasting `duration`.
struct CMTimeRange {
    CMTime start;
    CMTime duration;
    bool operator==(const CMTimeRange&) const = default;
};

inline CMTime CMTimeMake(std::int64_t value, std::int32_t timescale) noexcept { return {value, timescale}; }

// The range from `start` to `end` (both in the same timescale). Any thread.
inline CMTimeRange CMTimeRangeFromTimeToTime(CMTime start, CMTime end) noexcept {
    return {start, {end.value - start.value, start.timescale}};
}
