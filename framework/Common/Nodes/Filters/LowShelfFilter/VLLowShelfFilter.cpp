/*
 * Ties the platform's `lshf` effect to the shared two-parameter wrapper through one constant
 * record and a component description.
 */
#include "framework/Common/Nodes/Filters/LowShelfFilter/VLLowShelfFilter.hpp"

#include "framework/Common/Internals/AUComponent.hpp"

namespace {

// The closing `false` goes with writing parameter 0 before 1 at the start.
const VLPlatformFilterWrapper::Member kMember{"lshf", 10, 200, "gain", -40, 40, false};

} // namespace

AudioComponentDescription VLLowShelfFilter::ComponentDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("lshf"));
}

VLLowShelfFilter::VLLowShelfFilter(const std::shared_ptr<VLNode>& input, double cutoffFrequency, double gain)
    : VLPlatformFilterWrapper(input, kMember, cutoffFrequency, gain) {}
