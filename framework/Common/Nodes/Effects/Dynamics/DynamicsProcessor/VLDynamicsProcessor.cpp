/*
 * Drives all seven dynamics processor controls. The four compression and expansion values sit in
 * one array indexed by parameter id, so a single `set` serves their setters; the other three
 * belong to the wrapper.
 */
#include "framework/Common/Nodes/Effects/Dynamics/DynamicsProcessor/VLDynamicsProcessor.hpp"

namespace {

struct Range {
    const char* name;
    double lower, upper;
};

// The position is the parameter id, so the order must match the wrapper's enum.
constexpr Range kRanges[4] = {
    {"threshold", -100, 20}, {"headRoom", 0.1, 40}, {"expansionRatio", 1, 50}, {"expansionThreshold", -120, 0}};

} // namespace

VLDynamicsProcessor::VLDynamicsProcessor(const std::shared_ptr<VLNode>& input, double threshold, double headRoom,
                                         double expansionRatio, double expansionThreshold, double attackDuration,
                                         double releaseDuration, double masterGain, double, double, double)
    : VLDynamicsUnitWrapper(input, 0.001, 0.3, attackDuration, releaseDuration, masterGain),
      values_{threshold, headRoom, expansionRatio, expansionThreshold} {
    // Writes ids 0 to 3 unclamped; the call after it adds 4 to 6.
    for (AudioUnitParameterID id = 0; id < 4; ++id) au().setParameter(id, values_[id]);
    writeTimesAndGain();
}

// `id` must be 0 to 3, since both arrays have four entries; an expansion ratio of 60 becomes 50.
void VLDynamicsProcessor::set(Parameter id, double value) {
    au().setClamped(values_[id], value, kRanges[id].lower, kRanges[id].upper, id, kRanges[id].name);
}
