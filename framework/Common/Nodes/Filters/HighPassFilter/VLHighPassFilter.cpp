/*
 * Turns the shared platform filter wrapper into a high-pass by handing it one row of limits and a
 * component description.
 */
#include "framework/Common/Nodes/Filters/HighPassFilter/VLHighPassFilter.hpp"

#include "framework/Common/Internals/AUComponent.hpp"

namespace {

// The subtype code appears again in `ComponentDescription`; the two must stay the same.
const VLPlatformFilterWrapper::Member kMember{"hpas", 0, 22050, "resonance", -20, 40, false};

} // namespace

AudioComponentDescription VLHighPassFilter::ComponentDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("hpas"));
}

VLHighPassFilter::VLHighPassFilter(const std::shared_ptr<VLNode>& input, double cutoffFrequency, double resonance)
    : VLPlatformFilterWrapper(input, kMember, cutoffFrequency, resonance) {}
