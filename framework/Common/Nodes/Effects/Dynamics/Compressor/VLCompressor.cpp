#include "framework/Common/Nodes/Effects/Dynamics/Compressor/VLCompressor.hpp"

VLCompressor::VLCompressor(const std::shared_ptr<VLNode>& input, double threshold, double headRoom,
                           double attackDuration, double releaseDuration, double masterGain)
    : VLDynamicsUnitWrapper(input), threshold_(threshold), headRoom_(headRoom), attackDuration_(attackDuration),
      releaseDuration_(releaseDuration), masterGain_(masterGain) {
    au().setParameter(thresholdId, threshold_);
    au().setParameter(headRoomId, headRoom_);
    au().setParameter(attackTimeId, attackDuration_);
    au().setParameter(releaseTimeId, releaseDuration_);
    au().setParameter(masterGainId, masterGain_);
}

void VLCompressor::setThreshold(double value) {
    au().setClamped(threshold_, value, -40.0, 20.0, thresholdId, "threshold");
}
void VLCompressor::setHeadRoom(double value) { au().setClamped(headRoom_, value, 0.1, 40.0, headRoomId, "headRoom"); }
void VLCompressor::setAttackDuration(double value) {
    au().setClamped(attackDuration_, value, 0.0001, 0.2, attackTimeId, "attackDuration");
}
void VLCompressor::setReleaseDuration(double value) {
    au().setClamped(releaseDuration_, value, 0.01, 3.0, releaseTimeId, "releaseDuration");
}
void VLCompressor::setMasterGain(double value) {
    au().setClamped(masterGain_, value, -40.0, 40.0, masterGainId, "masterGain");
}
