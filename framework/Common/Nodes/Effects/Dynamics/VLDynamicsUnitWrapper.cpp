/*
 * Holds what the dynamics nodes share: the unit's description and the attack, release and master
 * gain with their clamped setters. Construction takes two steps: this constructor only stores the
 * values, and the derived constructor calls `writeTimesAndGain` after writing its own parameters.
 */
#include "framework/Common/Nodes/Effects/Dynamics/VLDynamicsUnitWrapper.hpp"

#include "framework/Common/Internals/AUComponent.hpp"

AudioComponentDescription VLDynamicsUnitWrapper::dynamicsProcessorDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("dcmp"));
}

// Nothing is written to the unit here; a derived class that left out `writeTimesAndGain` would
// have getters reporting values the unit was never given.
VLDynamicsUnitWrapper::VLDynamicsUnitWrapper(const std::shared_ptr<VLNode>& input, double attackLower,
                                             double attackUpper, double attackDuration, double releaseDuration,
                                             double masterGain)
    : VLCrossfadeWrapper(input, dynamicsProcessorDescription()), attackLower_(attackLower), attackUpper_(attackUpper),
      attackDuration_(attackDuration), releaseDuration_(releaseDuration), masterGain_(masterGain) {}

void VLDynamicsUnitWrapper::writeTimesAndGain() const {
    au().setParameter(attackTimeId, attackDuration_);
    au().setParameter(releaseTimeId, releaseDuration_);
    au().setParameter(masterGainId, masterGain_);
}

void VLDynamicsUnitWrapper::setAttackDuration(double value) {
    // The limits are those the derived class passed in: 0.5 becomes 0.2 on the compressor but 0.3
    // on the full processor.
    au().setClamped(attackDuration_, value, attackLower_, attackUpper_, attackTimeId, "attackDuration");
}

void VLDynamicsUnitWrapper::setReleaseDuration(double value) {
    // Unlike the attack limits, these are the same for every derived node.
    au().setClamped(releaseDuration_, value, 0.01, 3.0, releaseTimeId, "releaseDuration");
}

void VLDynamicsUnitWrapper::setMasterGain(double value) {
    au().setClamped(masterGain_, value, -40.0, 40.0, masterGainId, "masterGain");
}
