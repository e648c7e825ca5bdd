#pragma once

#include "framework/Common/Nodes/VLCrossfadeWrapper.hpp"

// The crossfade frame around the platform's dynamics processor ('aufx' 'dcmp' 'appl'), with
// the attack, release and master gain every member has (its attack range its own; release
// 0.01 to 3 s, master gain -40 to 40 dB) and the three meters, read from the unit on every
// access (0 when the unit does not answer). Parameter ids: 0 threshold, 1 head room,
// 2 expansion ratio, 3 expansion threshold, 4 attack time, 5 release time, 6 master gain.
// Control thread.
class VLDynamicsUnitWrapper : public VLCrossfadeWrapper {
public:
    enum Parameter : AudioUnitParameterID {
        thresholdId = 0, headRoomId = 1, expansionRatioId = 2, expansionThresholdId = 3, attackTimeId = 4,
        releaseTimeId = 5, masterGainId = 6
    };

    static AudioComponentDescription dynamicsProcessorDescription();

    double attackDuration() const { return attackDuration_; } // seconds
    void setAttackDuration(double value);
    double releaseDuration() const { return releaseDuration_; } // seconds
    void setReleaseDuration(double value);
    double masterGain() const { return masterGain_; } // dB
    void setMasterGain(double value);

    double compressionAmount() const { return au().meter(1000); } // dB
    double inputAmplitude() const { return au().meter(2000); }    // dB
    double outputAmplitude() const { return au().meter(3000); }   // dB

protected:
    VLDynamicsUnitWrapper(const std::shared_ptr<VLNode>& input, double attackLower, double attackUpper,
                          double attackDuration, double releaseDuration, double masterGain);

    // The initial writes of ids 4, 5 and 6, unclamped, in that order.
    void writeTimesAndGain() const;

private:
    double attackLower_, attackUpper_;
    double attackDuration_, releaseDuration_, masterGain_;
};
