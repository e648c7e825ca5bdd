/*
 * Sets up the platform's dynamics processor as an expander: the constructor writes the starting
 * values and the setters clamp later changes before writing them.
 */
#include "framework/Common/Nodes/Effects/Dynamics/Expander/VLExpander.hpp"

// The unnamed doubles only hold their places in the argument list. The 0.0001 and 0.2 passed to
// the wrapper are the limits its attack setter applies.
VLExpander::VLExpander(const std::shared_ptr<VLNode>& input, double, double, double expansionRatio,
                       double expansionThreshold, double attackDuration, double releaseDuration, double masterGain,
                       double, double, double)
    : VLDynamicsUnitWrapper(input, 0.0001, 0.2, attackDuration, releaseDuration, masterGain),
      expansionRatio_(expansionRatio), expansionThreshold_(expansionThreshold) {
    // Starts at id 2, leaving ids 0 and 1 unwritten.
    au().setParameter(expansionRatioId, expansionRatio_);
    au().setParameter(expansionThresholdId, expansionThreshold_);
    writeTimesAndGain();
}

void VLExpander::setExpansionRatio(double value) {
    au().setClamped(expansionRatio_, value, 1.0, 50.0, expansionRatioId, "expansionRatio");
}

void VLExpander::setExpansionThreshold(double value) {
    // The upper limit is 0 dB, so 5 is held to 0.
    au().setClamped(expansionThreshold_, value, -120.0, 0.0, expansionThresholdId, "expansionThreshold");
}
