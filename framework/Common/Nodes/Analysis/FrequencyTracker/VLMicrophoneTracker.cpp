/*
 * Checks both settings before the engine is built, so the engine receives the checked values and
 * not the caller's raw ones.
 */
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLMicrophoneTracker.hpp"

#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLTrackerSettings.hpp"

VLMicrophoneTracker::VLMicrophoneTracker(std::int64_t hopSize, std::int64_t peakCount) {
    const auto settings = VLTrackerSettings::checked("VLMicrophoneTracker", hopSize, peakCount);
    engine_ = VLMicrophoneTrackerEngine::create(settings.hopSize, settings.peakCount);
}
