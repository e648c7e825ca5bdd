#pragma once

#include "platform/avfaudio/AVAudioUnitEffect.hpp"

// The platform's varispeed effect over the built-in varispeed unit ('aufx' 'vari' 'appl'):
// the input played at `rate` (0.25 to 4, clamped by the unit), its pitch following. Rate 1
// passes the input unchanged. A rate other than 1 reads more or fewer input frames than the
// cycle has, so in an engine graph, where an input serves at most the cycle's frames, rates
// above 1 need a source that renders on demand. Control thread.
class AVAudioUnitVarispeed : public AVAudioUnitEffect {
public:
    static AudioComponentDescription componentDescription();

    AVAudioUnitVarispeed();

    float rate() const; // [1]
    void setRate(float rate);

    std::string description() const override { return "AVAudioUnitVarispeed"; }
};
