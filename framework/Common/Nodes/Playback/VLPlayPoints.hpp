#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

// The play and loop points of a kernel that plays a file region forwards or backwards and may
// loop: the start and end points, the temporary points a play from or to puts in force, and
// the loop points, all in frames. The control thread writes them; the render thread reads them.
struct VLPlayPoints {
    // Where a play enters and leaves its region.
    struct Region {
        float entry;
        float exit;
    };

    // Whether test position `x` has passed `exit` coming from `entry`; at a rate of exactly 0
    // every position beyond 0 counts as passed. Render thread.
    static bool hasPassed(double x, float exit, float entry, double rate) noexcept {
        if (rate == 0.0) return x > 0.0;
        return exit >= entry ? x > static_cast<double>(exit) : x < static_cast<double>(exit);
    }
    // How many frames from now, at most `cap`, the test position x = pos + advance + t × step
    // (t = 0, 1, ...) surely stays short of `exit` coming from `entry`, with a margin of two
    // frames for rounding. Render thread.
    static std::uint32_t framesShortOf(double pos, double advance, double step, float exit, float entry,
                                       std::uint32_t cap) noexcept {
        const bool upward = exit >= entry;
        const double x = pos + advance;
        const double room = upward ? static_cast<double>(exit) - x : x - static_cast<double>(exit);
        const double approach = upward ? step : -step;
        if (!(room >= 0.0)) return 0;
        if (approach <= 0.0) return cap;
        const double frames = room / approach;
        if (frames >= static_cast<double>(cap) + 2.0) return cap;
        const auto whole = static_cast<std::int64_t>(frames);
        return whole > 1 ? static_cast<std::uint32_t>(whole - 1) : 0;
    }
    // +1 when the region runs upwards (or is empty), else -1. Any thread.
    static double direction(float entry, float exit) noexcept { return exit < entry ? -1.0 : 1.0; }

    // The play region for `rate`: forwards from the start point (temporary when in force) to
    // the end point (likewise); backwards from the end point (the temporary end only when both
    // temporary points are in force) down to the start point (the temporary start when the
    // temporary end is in force); empty at rate 0. Any thread.
    Region playRegion(double rate) const noexcept {
        constexpr auto relaxed = std::memory_order_relaxed;
        const bool tempStart = useTempStartPoint.load(relaxed);
        const bool tempEnd = useTempEndPoint.load(relaxed);
        if (rate > 0.0)
            return {tempStart ? tempStartPoint.load(relaxed) : startPoint.load(relaxed),
                    tempEnd ? tempEndPoint.load(relaxed) : endPoint.load(relaxed)};
        if (rate < 0.0)
            return {tempStart && tempEnd ? tempEndPoint.load(relaxed) : endPoint.load(relaxed),
                    tempEnd ? tempStartPoint.load(relaxed) : startPoint.load(relaxed)};
        return {0.0f, 0.0f};
    }
    // The loop region for `rate`: loop start to loop end forwards, the reverse backwards. Any thread.
    Region loopRegion(double rate) const noexcept {
        constexpr auto relaxed = std::memory_order_relaxed;
        const float loopStart = loopStartPoint.load(relaxed);
        const float loopEnd = loopEndPoint.load(relaxed);
        if (rate > 0.0) return {loopStart, loopEnd};
        if (rate < 0.0) return {loopEnd, loopStart};
        return {0.0f, 0.0f};
    }
    // `position` in the play region of `rate`, 0 at its start and 1 at its end; 0 for a region
    // of equal points or a rate of 0. Any thread.
    double normalizedPosition(double position, double rate) const noexcept {
        const Region region = playRegion(rate);
        if (rate == 0.0 || region.exit == region.entry) return 0.0;
        const double value = (position - region.entry) / (static_cast<double>(region.exit) - region.entry);
        return rate > 0.0 ? value : 1.0 - value;
    }
    // Sets a temporary point and puts it in force. Any thread.
    void setTemporaryStart(float value) noexcept {
        tempStartPoint.store(value);
        useTempStartPoint.store(true);
    }
    void setTemporaryEnd(float value) noexcept {
        tempEndPoint.store(value);
        useTempEndPoint.store(true);
    }
    // Takes the temporary points out of force. Any thread.
    void clearTemporaryPoints() noexcept {
        useTempStartPoint.store(false, std::memory_order_relaxed);
        useTempEndPoint.store(false, std::memory_order_relaxed);
    }

    std::atomic<float> startPoint{0.0f};
    std::atomic<float> endPoint{1.0f};
    std::atomic<float> tempStartPoint{0.0f};
    std::atomic<float> tempEndPoint{1.0f};
    std::atomic<bool> useTempStartPoint{false};
    std::atomic<bool> useTempEndPoint{false};
    std::atomic<float> loopStartPoint{0.0f};
    std::atomic<float> loopEndPoint{1.0f};
};
