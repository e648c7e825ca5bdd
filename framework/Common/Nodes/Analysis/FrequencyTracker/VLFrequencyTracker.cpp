/*
 * Builds the tracking node around its audio unit and forwards the estimates and the start and stop
 * calls to it. The unit may be missing when it could not be made, so each forwarding method tests
 * for it first: reads then give 0 or false, and `start` and `stop` do nothing.
 */
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLFrequencyTracker.hpp"

#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLTrackerSettings.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

const AudioComponentDescription& VLFrequencyTracker::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("ptrk");
    return description;
}

std::shared_ptr<VLFrequencyTracker> VLFrequencyTracker::create(const std::shared_ptr<VLOutput>& input,
                                                               std::int64_t hopSize, std::int64_t peakCount) {
    registerComponent();
    std::shared_ptr<VLFrequencyTracker> node(new VLFrequencyTracker());
    node->internalAU_ = instantiateNodeUnit<VLFrequencyTrackerAudioUnit>(node, ComponentDescription(), input);
    // The caller still gets a node, not null, when the unit is missing; there is just nothing to
    // set.
    if (!node->internalAU_) return node;
    const auto settings = VLTrackerSettings::checked("VLFrequencyTracker", hopSize, peakCount);
    // Both values are only stored here; the kernel reads them when it is initialised for
    // rendering, and a running tracker keeps its own.
    node->internalAU_->setPeakCount(settings.peakCount);
    node->internalAU_->setHopSize(settings.hopSize);
    return node;
}

double VLFrequencyTracker::amplitude() const { return internalAU_ ? internalAU_->amplitude() : 0.0; }

double VLFrequencyTracker::frequency() const { return internalAU_ ? internalAU_->frequency() : 0.0; }

bool VLFrequencyTracker::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLFrequencyTracker::start() {
    if (internalAU_) internalAU_->start();
}

void VLFrequencyTracker::stop() {
    if (internalAU_) internalAU_->stop();
}
