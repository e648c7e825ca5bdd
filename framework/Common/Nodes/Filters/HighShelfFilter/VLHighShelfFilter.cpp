/*
 * Turns the shared platform filter wrapper into a high shelf by handing it one row of limits and a
 * component description.
 */
#include "framework/Common/Nodes/Filters/HighShelfFilter/VLHighShelfFilter.hpp"

#include "framework/Common/Internals/AUComponent.hpp"

namespace {

// The constructor's default cutoff, 10000, sits exactly on the lower limit.
const VLPlatformFilterWrapper::Member kMember{"hshf", 10000, 22050, "gain", -40, 40, false};

} // namespace

AudioComponentDescription VLHighShelfFilter::ComponentDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("hshf"));
}

VLHighShelfFilter::VLHighShelfFilter(const std::shared_ptr<VLNode>& input, double cutOffFrequency, double gain)
    : VLPlatformFilterWrapper(input, kMember, cutOffFrequency, gain) {}
