#pragma once

#include "framework/Common/Nodes/VLCrossfadeWrapper.hpp"

// The crossfade frame around the platform's dynamics processor ('aufx' 'dcmp' 'appl'), with
// its three meters read from the unit on every access (0 when the unit does not answer).
// Parameter ids: 0 threshold, 1 head room, 2 expansion ratio, 3 expansion threshold,
// 4 attack time, 5 release time, 6 master gain. Control thread.
class VLDynamicsUnitWrapper : public VLCrossfadeWrapper {
public:
    enum Parameter : AudioUnitParameterID {
        thresholdId = 0, headRoomId = 1, expansionRatioId = 2, expansionThresholdId = 3, attackTimeId = 4,
        releaseTimeId = 5, masterGainId = 6
    };

    static AudioComponentDescription dynamicsProcessorDescription();

    double compressionAmount() const { return au().meter(1000); } // dB
    double inputAmplitude() const { return au().meter(2000); }    // dB
    double outputAmplitude() const { return au().meter(3000); }   // dB

protected:
    explicit VLDynamicsUnitWrapper(const std::shared_ptr<VLNode>& input)
        : VLCrossfadeWrapper(input, dynamicsProcessorDescription()) {}
};
