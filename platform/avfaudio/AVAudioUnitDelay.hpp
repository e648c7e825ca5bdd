#pragma once

#include "platform/avfaudio/AVAudioUnitEffect.hpp"

// The platform's delay effect: delay time, feedback, low-pass cutoff and wet/dry mix, each
// a property of the hosted built-in delay unit ('aufx' 'dely' 'appl'), which clamps what it
// is given (delay time 0 to 2 s, feedback -100 to 100 %, cutoff 10 Hz to half the rate,
// mix 0 to 100 %). Control thread.
class AVAudioUnitDelay : public AVAudioUnitEffect {
public:
    static AudioComponentDescription componentDescription();

    AVAudioUnitDelay();

    double delayTime() const;             // seconds [1]
    void setDelayTime(double seconds);
    float feedback() const;               // percent [50]
    void setFeedback(float percent);
    float lowPassCutoff() const;          // hertz [15000]
    void setLowPassCutoff(float hertz);
    float wetDryMix() const;              // percent [100]
    void setWetDryMix(float percent);

    std::string description() const override { return "AVAudioUnitDelay"; }
};
