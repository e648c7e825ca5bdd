#pragma once

#include "platform/avfaudio/AVAudioTime.hpp"

#include <cstdint>
#include <optional>

// A node whose parameters can be automated on a sample timeline: points are added while the
// automation is stopped (or running), then the automation is started at an audio time.
class VLAutomatable {
public:
    virtual ~VLAutomatable() = default;

    // Starts the node's automation at `at`; `duration` is recorded. Control thread.
    virtual void startAutomation(const std::optional<AVAudioTime>& at, const std::optional<AVAudioTime>& duration) = 0;

    // Stops the node's automation and removes its points. Control thread.
    virtual void stopAutomation() = 0;

    // Schedules `value` at timeline sample `sampleTime`, reached over `rampDuration` frames with
    // the given curve shape where the node has one. Control thread.
    virtual void addAutomationPoint(double value, std::int64_t sampleTime, std::int64_t anchorTime,
                                    std::uint32_t rampDuration, std::optional<double> taper,
                                    std::optional<double> skew, std::optional<std::uint32_t> offset) = 0;
};
