#include "framework/Common/Nodes/Effects/Dynamics/Expander/VLExpander.hpp"

VLExpander::VLExpander(const std::shared_ptr<VLNode>& input, double, double, double expansionRatio,
                       double expansionThreshold, double attackDuration, double releaseDuration, double masterGain,
                       double, double, double)
    : VLDynamicsUnitWrapper(input), expansionRatio_(expansionRatio), expansionThreshold_(expansionThreshold),
      attackDuration_(attackDuration), releaseDuration_(releaseDuration), masterGain_(masterGain) {
    au().setParameter(expansionRatioId, expansionRatio_);
    au().setParameter(expansionThresholdId, expansionThreshold_);
    au().setParameter(attackTimeId, attackDuration_);
    au().setParameter(releaseTimeId, releaseDuration_);
    au().setParameter(masterGainId, masterGain_);
}

void VLExpander::setExpansionRatio(double value) {
    au().setClamped(expansionRatio_, value, 1.0, 50.0, expansionRatioId, "expansionRatio");
}
void VLExpander::setExpansionThreshold(double value) {
    au().setClamped(expansionThreshold_, value, -120.0, 0.0, expansionThresholdId, "expansionThreshold");
}
void VLExpander::setAttackDuration(double value) {
    au().setClamped(attackDuration_, value, 0.0001, 0.2, attackTimeId, "attackDuration");
}
void VLExpander::setReleaseDuration(double value) {
    au().setClamped(releaseDuration_, value, 0.01, 3.0, releaseTimeId, "releaseDuration");
}
void VLExpander::setMasterGain(double value) {
    au().setClamped(masterGain_, value, -40.0, 40.0, masterGainId, "masterGain");
}
