/*
 * Limits a pitch tracker's settings and swaps one tracker module for another. `checked` judges the
 * hop size and the peak count separately, so one bad value does not discard the other.
 * `renewTracker` tests the upper bounds again itself, as it may be given values that never went
 * through `checked`.
 */
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLTrackerSettings.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/soundpipe/sp_ptrack.hpp"

namespace {
std::uint32_t checkedValue(const std::string& owner, const char* what, std::int64_t value, std::int64_t low,
                           std::int64_t high, std::uint32_t fallback) {
    // Both ends count as inside. The test is made in 64 bits before narrowing, so a peak count of
    // 4294967297 is refused instead of wrapping to 1.
    if (value >= low && value <= high) return static_cast<std::uint32_t>(value);
    VLLogTo(VLLogCategory::general(), OSLogType::error,
            owner + " " + what + " " + std::to_string(value) + " is outside " + std::to_string(low) + " to " +
                std::to_string(high) + "; using " + std::to_string(fallback));
    return fallback;
}
} // namespace

VLTrackerSettings VLTrackerSettings::checked(const std::string& owner, std::int64_t hopSize, std::int64_t peakCount) {
    return {checkedValue(owner, "hop size", hopSize, sp_ptrack::kMinimumHop, sp_ptrack::kMaximumHop, kDefaultHopSize),
            checkedValue(owner, "peak count", peakCount, 1, sp_ptrack::kMaximumPeaks, kDefaultPeakCount)};
}

void VLTrackerSettings::renewTracker(sp_data* sp, sp_ptrack** tracker, std::uint32_t hopSize,
                                     std::uint32_t peakCount) noexcept {
    sp_ptrack_destroy(tracker);
    // The creation stands last in the condition, so nothing is allocated for refused values.
    if (!sp || hopSize > static_cast<std::uint32_t>(sp_ptrack::kMaximumHop) ||
        peakCount > static_cast<std::uint32_t>(sp_ptrack::kMaximumPeaks) || sp_ptrack_create(tracker) != SP_OK)
        return;
    // A tracker that fails to initialise is destroyed at once, so the caller never keeps a
    // half-built one.
    if (sp_ptrack_init(sp, *tracker, static_cast<int>(hopSize), static_cast<int>(peakCount)) != SP_OK)
        sp_ptrack_destroy(tracker);
}
