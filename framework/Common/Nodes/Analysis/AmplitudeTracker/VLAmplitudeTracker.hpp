#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Analysis/AmplitudeTracker/AmplitudeTrackingMode.hpp"
#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTrackerAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <functional>
#include <memory>

// An effect node that passes its input unchanged and tracks its level: per channel an RMS
// follower (or the peak), the left and right levels readable at any time, and a callback
// once when the mean level rises above a threshold and once when it falls back below it.
// Until its unit exists every unit operation is skipped and the levels read 0. Control
// thread unless said otherwise.
class VLAmplitudeTracker : public VLNode,
                           public VLInput,
                           public VLToggleable,
                           public VLComponent<VLAmplitudeTracker, VLAmplitudeTrackerAudioUnit> {
public:
    static constexpr const char* kClassName = "VLAmplitudeTracker";
    // Called on the render thread: true on a rise above the threshold, false on a fall below.
    using ThresholdCallback = VLAmplitudeTrackerDSPKernel::ThresholdCallback;

    // Effect "rmsq" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A tracker fed by `input` (may be null) with followers of half-power point
    // `halfPowerPoint` Hz, comparing against `threshold` (from its first buffer) and calling
    // `thresholdCallback`. A half-power point that is not a positive number keeps 10 Hz and a
    // threshold that is not finite keeps 1; both are logged.
    static std::shared_ptr<VLAmplitudeTracker> create(const std::shared_ptr<VLOutput>& input,
                                                      double halfPowerPoint = 10.0, double threshold = 1.0,
                                                      ThresholdCallback thresholdCallback = {});
    ~VLAmplitudeTracker() override;

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const std::shared_ptr<VLAmplitudeTrackerAudioUnit>& internalAU() const noexcept { return internalAU_; }
    // Kept empty: the unit has no parameter tree.
    const std::shared_ptr<AUParameter>& halfPowerPointParameter() const noexcept { return halfPowerPointParameter_; }

    double threshold() const noexcept { return threshold_; }
    // Passes the value to the unit, then stores it; a value that is not finite is logged and
    // ignored.
    void setThreshold(double value);
    AmplitudeTrackingMode mode() const noexcept { return mode_; }
    // Stores the mode and passes its raw value to the unit.
    void setMode(AmplitudeTrackingMode mode);

    // The unit's levels; 0 without a unit. Any thread.
    float leftAmplitude() const noexcept;
    float rightAmplitude() const noexcept;
    // (left + right) / 2. Any thread.
    float amplitude() const noexcept { return (leftAmplitude() + rightAmplitude()) / 2.0f; }

    // The unit's measuring state; false without a unit.
    bool isStarted() const override;
    void start() override;
    void stop() override;

private:
    VLAmplitudeTracker() = default;

    std::shared_ptr<VLAmplitudeTrackerAudioUnit> internalAU_;
    std::shared_ptr<AUParameter> halfPowerPointParameter_;
    double threshold_ = 1.0;
    AmplitudeTrackingMode mode_ = AmplitudeTrackingMode::rms;
};
