#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLFrequencyTracker.hpp"

#include "framework/Common/Internals/VLLog.hpp"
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
    if (!node->internalAU_) return node;
    const auto check = [](std::int64_t value, std::int64_t low, std::int64_t high, const char* what,
                          std::uint32_t fallback) {
        if (value >= low && value <= high) return static_cast<std::uint32_t>(value);
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                std::string("VLFrequencyTracker ") + what + " " + std::to_string(value) + " is outside " +
                    std::to_string(low) + " to " + std::to_string(high) + "; using " + std::to_string(fallback));
        return fallback;
    };
    node->internalAU_->setPeakCount(check(peakCount, 1, sp_ptrack::kMaximumPeaks, "peak count", 20));
    node->internalAU_->setHopSize(check(hopSize, sp_ptrack::kMinimumHop, sp_ptrack::kMaximumHop, "hop size", 4096));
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
