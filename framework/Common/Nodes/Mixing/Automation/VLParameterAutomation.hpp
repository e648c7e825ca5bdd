#pragma once

#include "framework/Common/Nodes/Mixing/Automation/AutomationPoint.hpp"
#include "framework/Common/Nodes/Mixing/Automation/VLAutomationPointTable.hpp"
#include "framework/Common/Sequencing/VLTimelineTap.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/avfaudio/AVAudioTime.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <cstdint>
#include <memory>
#include <optional>

// Schedules parameter changes of one Audio Unit at chosen samples of a timeline that starts
// when the automation starts.
//
// A timeline tap on the unit renders the timeline before the unit renders each cycle; its
// callback hands every point that has come due to the unit's parameter scheduler, at the
// frame of the cycle where the point lies, so the kernel applies it on that exact sample.
// Points are kept in a fixed table of 2047 (see `VLAutomationPointTable`); the callback scans
// it once per cycle. Stopping waits for the render side before the table is cleared.
class VLParameterAutomation {
public:
    // An automation of `auAudioUnit`, whose platform node `avAudioUnit` carries the render
    // notifications. Without a usable tap the automation schedules nothing. Control thread.
    static std::shared_ptr<VLParameterAutomation> create(std::shared_ptr<AUAudioUnit> auAudioUnit,
                                                         std::shared_ptr<AVAudioUnit> avAudioUnit);

    // Stops and clears. Control thread.
    ~VLParameterAutomation();
    VLParameterAutomation(const VLParameterAutomation&) = delete;
    VLParameterAutomation& operator=(const VLParameterAutomation&) = delete;

    // Starts the timeline so that its sample 0 lies at `at` (plus the last render time outside
    // real-time manual rendering); `duration` is recorded. Logs and changes nothing while running.
    // Control thread.
    void startAutomationAt(const std::optional<AVAudioTime>& at, const std::optional<AVAudioTime>& duration);

    // Stops the timeline (keeping its last render time) and clears every point. Control thread.
    void stopAutomation();

    // Adds a point (not triggered); logs "Max number of points was reached." and drops it when
    // the table is full. Control thread.
    void addPoint(std::uint64_t address, float value, std::int64_t sampleTime, std::int64_t anchorTime,
                  std::uint32_t rampDuration);
    void addPoint(const AutomationPoint& point);

    // Removes every point. Control thread, while stopped (`stopAutomation` clears after stopping).
    void clear();

    // Moves points that are late at `time` to it, printing each. Control thread.
    void validatePoints(const std::optional<AVAudioTime>& time);

    // The render callback the tap runs (a new block each call, referring to this object
    // without owning it). Render thread when run.
    VLTimelineBlock timelineBlock();

    // State. Control thread.
    const std::shared_ptr<VLTimelineTap>& tap() const noexcept { return tap_; }
    int numberOfPoints() const noexcept { return table_->count(); }
    const AutomationPoint& point(int index) const noexcept { return table_->at(index); }
    double lastRenderTime() const noexcept { return lastRenderTime_; }
    const std::optional<AVAudioTime>& anchorTime() const noexcept { return anchorTime_; }
    std::int64_t endTime() const noexcept { return endTime_; }

private:
    VLParameterAutomation(std::shared_ptr<AUAudioUnit> auAudioUnit, std::shared_ptr<AVAudioUnit> avAudioUnit);

    std::shared_ptr<VLTimelineTap> tap_;
    std::shared_ptr<AUAudioUnit> auAudioUnit_;
    std::shared_ptr<AVAudioUnit> avAudioUnit_;
    AUScheduleParameterBlock schedule_;
    double lastRenderTime_ = 0.0;
    std::optional<AVAudioTime> anchorTime_;
    std::int64_t endTime_ = 0;
    std::unique_ptr<VLAutomationPointTable> table_;
};
