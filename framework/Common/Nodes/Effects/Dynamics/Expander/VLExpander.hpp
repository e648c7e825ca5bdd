#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VLDynamicsUnitWrapper.hpp"

// An expander over the expansion controls of the platform's dynamics processor, with a
// dry/wet mix made by the wrapper's mixers. Properties (clamped by the setters, written by
// id; the initialiser writes them unclamped, ids 2 to 6 in order): expansionRatio 1 to 50,
// expansionThreshold -120 to 0 dB, attackDuration 0.0001 to 0.2 s, and the frame's release
// and master gain. The compression controls keep the unit's own values.
//
// The initialiser's `threshold`, `headRoom`, `compressionAmount`, `inputAmplitude` and
// `outputAmplitude` are accepted and unused. Control thread.
class VLExpander : public VLDynamicsUnitWrapper, public AUEffect<VLExpander> {
public:
    static AudioComponentDescription ComponentDescription() { return dynamicsProcessorDescription(); }

    explicit VLExpander(const std::shared_ptr<VLNode>& input = nullptr, double threshold = -20.0,
                        double headRoom = 5.0, double expansionRatio = 2.0, double expansionThreshold = 2.0,
                        double attackDuration = 0.001, double releaseDuration = 0.05, double masterGain = 0.0,
                        double compressionAmount = 0.0, double inputAmplitude = 0.0, double outputAmplitude = 0.0);

    double expansionRatio() const { return expansionRatio_; }
    void setExpansionRatio(double value);
    double expansionThreshold() const { return expansionThreshold_; }
    void setExpansionThreshold(double value);

private:
    double expansionRatio_;
    double expansionThreshold_;
};
