#include "framework/Common/Nodes/Effects/Dynamics/DynamicsProcessor/VLDynamicsProcessor.hpp"

namespace {

struct Range {
    const char* name;
    double lower, upper;
};

constexpr Range kRanges[7] = {
    {"threshold", -100, 20},       {"headRoom", 0.1, 40},        {"expansionRatio", 1, 50},
    {"expansionThreshold", -120, 0}, {"attackDuration", 0.001, 0.3}, {"releaseDuration", 0.01, 3},
    {"masterGain", -40, 40},
};

} // namespace

VLDynamicsProcessor::VLDynamicsProcessor(const std::shared_ptr<VLNode>& input, double threshold, double headRoom,
                                         double expansionRatio, double expansionThreshold, double attackDuration,
                                         double releaseDuration, double masterGain, double, double, double)
    : VLDynamicsUnitWrapper(input),
      values_{threshold, headRoom, expansionRatio, expansionThreshold, attackDuration, releaseDuration, masterGain} {
    for (AudioUnitParameterID id = 0; id < 7; ++id) au().setParameter(id, values_[id]);
}

void VLDynamicsProcessor::set(Parameter id, double value) {
    au().setClamped(values_[id], value, kRanges[id].lower, kRanges[id].upper, id, kRanges[id].name);
}
