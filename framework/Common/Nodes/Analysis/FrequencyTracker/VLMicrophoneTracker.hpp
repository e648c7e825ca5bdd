#pragma once

#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLMicrophoneTrackerEngine.hpp"

#include <cstdint>
#include <memory>

// Follows the pitch of the device's microphone outside the audio graph: `frequency` (Hz) and
// `amplitude` (RMS) are the latest estimates, updated on the main queue while started.
// Control thread.
class VLMicrophoneTracker {
public:
    // A tracker analysing every `hopSize` samples with `peakCount` spectral peaks; values
    // outside 64 to 16384 and 1 to 100 are refused with a logged error and the defaults
    // (4096, 20) used instead. Not started.
    explicit VLMicrophoneTracker(std::int64_t hopSize = 4096, std::int64_t peakCount = 20);

    double amplitude() const { return engine_->amplitude(); }
    double frequency() const { return engine_->frequency(); }
    void start() { engine_->start(); }
    void stop() { engine_->stop(); }

    const std::shared_ptr<VLMicrophoneTrackerEngine>& engine() const noexcept { return engine_; }

private:
    std::shared_ptr<VLMicrophoneTrackerEngine> engine_;
};
