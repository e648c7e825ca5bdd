/*
 * Drives one platform filter unit through two numbered parameters, with a member record supplying
 * the subtype, ranges and first-write order.
 */
#include "framework/Common/Nodes/Filters/VLPlatformFilterWrapper.hpp"

#include "framework/Common/Internals/AUComponent.hpp"

namespace {

enum : AudioUnitParameterID { cutoffId = 0, secondId = 1 };

} // namespace

// The member record is kept by reference, so it must outlive the wrapper. Values outside its
// ranges are stored and written as given here; only the setters clamp.
VLPlatformFilterWrapper::VLPlatformFilterWrapper(const std::shared_ptr<VLNode>& input, const Member& member,
                                                 double cutoffFrequency, double second)
    : VLCrossfadeWrapper(input, appleEffectComponentDescription(platform::fourCharCode(member.subType))),
      member_(member), cutoffFrequency_(cutoffFrequency), second_(second) {
    // Exactly one of the two conditional writes runs, so the second parameter goes out once,
    // either before or after the cutoff.
    if (member_.writesSecondFirst) au().setParameter(secondId, second_);
    au().setParameter(cutoffId, cutoffFrequency_);
    if (!member_.writesSecondFirst) au().setParameter(secondId, second_);
}

void VLPlatformFilterWrapper::setCutoffFrequency(double value) {
    au().setClamped(cutoffFrequency_, value, member_.cutoffLower, member_.cutoffUpper, cutoffId, "cutoffFrequency");
}

void VLPlatformFilterWrapper::setSecond(double value) {
    au().setClamped(second_, value, member_.secondLower, member_.secondUpper, secondId, member_.secondName);
}
