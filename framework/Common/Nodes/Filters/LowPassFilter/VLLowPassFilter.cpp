/*
 * Ties the platform's `lpas` effect to the shared two-parameter wrapper, which is handed its name,
 * ranges and starting values.
 */
#include "framework/Common/Nodes/Filters/LowPassFilter/VLLowPassFilter.hpp"

#include "framework/Common/Internals/AUComponent.hpp"

namespace {

// The closing `true` goes with writing parameter 1 before 0 at the start.
const VLPlatformFilterWrapper::Member kMember{"lpas", 10, 22050, "resonance", -20, 40, true};

} // namespace

AudioComponentDescription VLLowPassFilter::ComponentDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("lpas"));
}

VLLowPassFilter::VLLowPassFilter(const std::shared_ptr<VLNode>& input, double cutoffFrequency, double resonance)
    : VLPlatformFilterWrapper(input, kMember, cutoffFrequency, resonance) {}
