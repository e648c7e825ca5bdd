#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VLDynamicsUnitWrapper.hpp"

// A node over all seven controls of the platform's dynamics processor, with a dry/wet mix
// made by the wrapper's mixers. Properties (clamped by the setters, written by id; the
// initialiser writes them unclamped, ids 0 to 6 in order): threshold -100 to 20 dB, headRoom
// 0.1 to 40 dB, expansionRatio 1 to 50, expansionThreshold -120 to 0 dB, attackDuration
// 0.001 to 0.3 s, and the frame's release and master gain.
//
// The initialiser's `compressionAmount`, `inputAmplitude` and `outputAmplitude` are accepted
// and unused. Control thread.
class VLDynamicsProcessor : public VLDynamicsUnitWrapper, public AUEffect<VLDynamicsProcessor> {
public:
    static AudioComponentDescription ComponentDescription() { return dynamicsProcessorDescription(); }

    explicit VLDynamicsProcessor(const std::shared_ptr<VLNode>& input = nullptr, double threshold = -20.0,
                                 double headRoom = 5.0, double expansionRatio = 2.0, double expansionThreshold = 0.0,
                                 double attackDuration = 0.001, double releaseDuration = 0.05,
                                 double masterGain = 0.0, double compressionAmount = 0.0, double inputAmplitude = 0.0,
                                 double outputAmplitude = 0.0);

    double threshold() const { return values_[thresholdId]; }
    void setThreshold(double value) { set(thresholdId, value); }
    double headRoom() const { return values_[headRoomId]; }
    void setHeadRoom(double value) { set(headRoomId, value); }
    double expansionRatio() const { return values_[expansionRatioId]; }
    void setExpansionRatio(double value) { set(expansionRatioId, value); }
    double expansionThreshold() const { return values_[expansionThresholdId]; }
    void setExpansionThreshold(double value) { set(expansionThresholdId, value); }

private:
    void set(Parameter id, double value);

    double values_[4]; // ids 0 to 3
};
