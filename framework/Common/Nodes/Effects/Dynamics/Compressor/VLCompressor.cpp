/*
 * Sets up the platform's dynamics processor as a compressor: the constructor writes the starting
 * values to the unit, and the setters later clamp and write single controls.
 */
#include "framework/Common/Nodes/Effects/Dynamics/Compressor/VLCompressor.hpp"

VLCompressor::VLCompressor(const std::shared_ptr<VLNode>& input, double threshold, double headRoom,
                           double attackDuration, double releaseDuration, double masterGain)
    : VLDynamicsUnitWrapper(input, 0.0001, 0.2, attackDuration, releaseDuration, masterGain), threshold_(threshold),
      headRoom_(headRoom) {
    // The base is already constructed here, so `au()` can be used. Ids 2 and 3 are not written.
    au().setParameter(thresholdId, threshold_);
    au().setParameter(headRoomId, headRoom_);
    writeTimesAndGain();
}

void VLCompressor::setThreshold(double value) {
    // A value of 30 is held to 20, whereas the constructor would write 30 as it is.
    au().setClamped(threshold_, value, -40.0, 20.0, thresholdId, "threshold");
}

void VLCompressor::setHeadRoom(double value) { au().setClamped(headRoom_, value, 0.1, 40.0, headRoomId, "headRoom"); }
