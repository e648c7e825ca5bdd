#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VLDynamicsUnitWrapper.hpp"

// A compressor over the compression controls of the platform's dynamics processor, with a
// dry/wet mix made by the wrapper's mixers. Properties (clamped by the setters, written by
// id; the initialiser writes them unclamped, ids 0, 1, 4, 5, 6 in order): threshold -40 to
// 20 dB, headRoom 0.1 to 40 dB, attackDuration 0.0001 to 0.2 s, and the frame's release and
// master gain. The expansion controls keep the unit's own values. Control thread.
class VLCompressor : public VLDynamicsUnitWrapper, public AUEffect<VLCompressor> {
public:
    static AudioComponentDescription ComponentDescription() { return dynamicsProcessorDescription(); }

    explicit VLCompressor(const std::shared_ptr<VLNode>& input = nullptr, double threshold = -20.0,
                          double headRoom = 5.0, double attackDuration = 0.001, double releaseDuration = 0.05,
                          double masterGain = 0.0);

    double threshold() const { return threshold_; }
    void setThreshold(double value);
    double headRoom() const { return headRoom_; }
    void setHeadRoom(double value);

private:
    double threshold_;
    double headRoom_;
};
