#pragma once

#include <cstdint>
#include <string>

struct sp_data;
struct sp_ptrack;

// The hop size and peak count a pitch tracker node is built with, checked against the
// tracker module's range. Control thread.
struct VLTrackerSettings {
    static constexpr std::uint32_t kDefaultHopSize = 4096;
    static constexpr std::uint32_t kDefaultPeakCount = 20;

    std::uint32_t hopSize = kDefaultHopSize;
    std::uint32_t peakCount = kDefaultPeakCount;

    // The given values; one outside the module's range is logged as an error under `owner`'s
    // name and replaced by its default.
    static VLTrackerSettings checked(const std::string& owner, std::int64_t hopSize, std::int64_t peakCount);

    // Replaces *tracker by a new tracker at the data record's rate with `hopSize` and
    // `peakCount`; null when they are out of the module's range. Control thread, not rendering.
    static void renewTracker(sp_data* sp, sp_ptrack** tracker, std::uint32_t hopSize, std::uint32_t peakCount) noexcept;
};
