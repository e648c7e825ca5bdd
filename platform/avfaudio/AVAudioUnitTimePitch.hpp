#pragma once

#include "platform/avfaudio/AVAudioUnitEffect.hpp"

// The platform's time-pitch effect over the built-in time-pitch unit ('aufx' 'nutp' 'appl'):
// `rate` (1/32 to 32), `pitch` (-2400 to 2400 cents) and `overlap` (3 to 32), clamped by the
// unit; a bypassed unit passes its input through. As with the varispeed, a rate above 1 in
// an engine graph needs a source that renders on demand. Control thread.
class AVAudioUnitTimePitch : public AVAudioUnitEffect {
public:
    static AudioComponentDescription componentDescription();

    AVAudioUnitTimePitch();

    float rate() const; // [1]
    void setRate(float rate);
    float pitch() const; // cents [0]
    void setPitch(float cents);
    float overlap() const; // [8]
    void setOverlap(float overlap);

    std::string description() const override { return "AVAudioUnitTimePitch"; }
};
