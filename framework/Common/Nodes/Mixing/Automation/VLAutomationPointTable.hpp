#pragma once

#include "framework/Common/Nodes/Mixing/Automation/AutomationPoint.hpp"

#include <array>
#include <atomic>
#include <cstdint>

// The fixed table of automation points shared by the control thread, which adds and clears
// points, and the render thread, which hands due points to a unit's parameter scheduler.
//
// The table never grows or moves. An entry is written completely before the count that makes
// it visible is stored with release ordering; the render side reads the count with acquire
// ordering, so it never sees a half-written point. The point's sample time, which the control
// thread may move (`validate`), is read and written through atomic references. Clearing is only
// safe while the render side does not scan the table (the automation stops its timeline with a
// hand-over first).
class VLAutomationPointTable {
public:
    static constexpr int kEntries = 2048;
    static constexpr int kCapacity = kEntries - 1; // the last entry is never filled

    // Appends a copy of `point`; false when the table holds kCapacity points. Control thread.
    bool add(const AutomationPoint& point) noexcept;

    // Zeroes every entry and the count. Control thread, while the render side is not scanning.
    void clear() noexcept;

    // Moves every point whose time is neither immediate nor 0 and lies before `time` to
    // `time`; calls `report(oldTime)` for each. Control thread.
    template <class Report>
    void validate(std::int64_t time, Report&& report) noexcept;

    // Points stored. Any thread.
    int count() const noexcept { return count_.load(std::memory_order_acquire); }

    // Entry `index` (below count()). Control thread.
    const AutomationPoint& at(int index) const noexcept { return points_[static_cast<std::size_t>(index)]; }

    // Hands every untriggered point that is due in the `frames` frames from timeline sample
    // `start` to `schedule(eventTime, rampDuration, address, value)` and marks it triggered:
    // immediate and late points with the immediate time, a point at start + i with the
    // immediate time + i; future points stay. One pass over the table, in table order, so
    // points of the same time reach the scheduler in the order they were added. Render thread;
    // allocates nothing.
    template <class Schedule>
    void handOver(std::int64_t start, std::uint32_t frames, Schedule&& schedule) noexcept;

private:
    std::array<AutomationPoint, kEntries> points_{};
    std::atomic<int> count_{0};
};

template <class Report>
void VLAutomationPointTable::validate(std::int64_t time, Report&& report) noexcept
{
    const int n = count();
    for (int i = 0; i < n; ++i) {
        std::atomic_ref<std::int64_t> sampleTime(points_[static_cast<std::size_t>(i)].sampleTime);
        const std::int64_t old = sampleTime.load(std::memory_order_relaxed);
        if (old != kAutomationImmediateTime && old != 0 && old < time) {
            sampleTime.store(time, std::memory_order_relaxed);
            report(old);
        }
    }
}

template <class Schedule>
void VLAutomationPointTable::handOver(std::int64_t start, std::uint32_t frames, Schedule&& schedule) noexcept
{
    const std::int64_t end = start + static_cast<std::int64_t>(frames);
    // The count is read anew for each entry: a point added meanwhile is seen in this pass.
    for (int i = 0; i < count_.load(std::memory_order_acquire); ++i) {
        AutomationPoint& point = points_[static_cast<std::size_t>(i)];
        if (point.triggered) continue;
        const std::int64_t time =
            std::atomic_ref<std::int64_t>(point.sampleTime).load(std::memory_order_relaxed);
        std::int64_t eventTime;
        if (time == kAutomationImmediateTime || time < start) {
            eventTime = kAutomationImmediateTime;
        } else if (time < end) {
            eventTime = kAutomationImmediateTime + (time - start);
        } else {
            continue;
        }
        schedule(eventTime, point.rampDuration, point.address, point.value);
        point.triggered = true;
    }
}
