/*
 * Connects the tracker node to the audio unit that does the measuring. Creation registers the
 * component, instantiates the unit with its callback and half-power point, and then sends the
 * threshold. After that the node keeps its own copies of threshold and mode, while levels and
 * running state are read from the unit on each call.
 */
#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTracker.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <cmath>

const AudioComponentDescription& VLAmplitudeTracker::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("rmsq");
    return description;
}

std::shared_ptr<VLAmplitudeTracker> VLAmplitudeTracker::create(const std::shared_ptr<VLOutput>& input,
                                                               double halfPowerPoint, double threshold,
                                                               ThresholdCallback thresholdCallback) {
    registerComponent();
    // The constructor is private, so make_shared can't be used here.
    std::shared_ptr<VLAmplitudeTracker> node(new VLAmplitudeTracker());
    // The lambda borrows the arguments by reference and moves the callback out, so it is valid
    // only during this call and good for one run.
    node->internalAU_ = instantiateNodeUnit<VLAmplitudeTrackerAudioUnit>(
        node, ComponentDescription(), input, [&](VLAmplitudeTrackerAudioUnit& unit) {
            unit.setThresholdCallback(std::move(thresholdCallback));
            unit.setHalfPowerPoint(static_cast<float>(halfPowerPoint));
        });
    // Must follow the assignment of internalAU_, since setThreshold reaches the unit through it;
    // earlier, only the node's field would change.
    node->setThreshold(threshold);
    return node;
}

VLAmplitudeTracker::~VLAmplitudeTracker() { VLLog(std::string("* VLAmplitudeTracker")); }

void VLAmplitudeTracker::setThreshold(double value) {
    // Returns before either copy is touched, so node and unit keep the previous threshold, or the
    // initial 1 during creation.
    if (!std::isfinite(value)) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                std::string("VLAmplitudeTracker threshold must be a finite number:"), value);
        return;
    }
    // The unit gets the value rounded to a float, while threshold() returns the full double.
    if (internalAU_) internalAU_->setThreshold(static_cast<float>(value));
    threshold_ = value;
}

void VLAmplitudeTracker::setMode(AmplitudeTrackingMode mode) {
    // Stored even without a unit, so mode() reports the last request and not what a unit
    // confirmed.
    mode_ = mode;
    if (internalAU_) internalAU_->setMode(static_cast<std::int32_t>(mode));
}

float VLAmplitudeTracker::leftAmplitude() const noexcept { return internalAU_ ? internalAU_->leftAmplitude() : 0.0f; }

float VLAmplitudeTracker::rightAmplitude() const noexcept { return internalAU_ ? internalAU_->rightAmplitude() : 0.0f; }

bool VLAmplitudeTracker::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLAmplitudeTracker::start() {
    if (internalAU_) internalAU_->start();
}

void VLAmplitudeTracker::stop() {
    if (internalAU_) internalAU_->stop();
}
