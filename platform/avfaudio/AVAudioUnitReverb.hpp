#pragma once

#include "platform/avfaudio/AVAudioUnitEffect.hpp"

// The factory presets of the platform reverb.
enum class AVAudioUnitReverbPreset : long {
    smallRoom = 0,
    mediumRoom = 1,
    largeRoom = 2,
    mediumHall = 3,
    largeHall = 4,
    plate = 5,
    mediumChamber = 6,
    largeChamber = 7,
    cathedral = 8,
    largeRoom2 = 9,
    mediumHall2 = 10,
    mediumHall3 = 11,
    largeHall2 = 12,
};

// The platform's reverb effect over the built-in reverb unit ('aufx' 'rvb2' 'appl'): a wet/dry
// mix in percent (0 to 100, clamped by the unit) and factory presets, which set the unit's
// delay times, decay times, gain and reflection count and leave the mix alone.
// Control thread.
class AVAudioUnitReverb : public AVAudioUnitEffect {
public:
    static AudioComponentDescription componentDescription();

    AVAudioUnitReverb();

    float wetDryMix() const; // percent [100]
    void setWetDryMix(float percent);

    // Loads one of the presets; an unknown value changes nothing.
    void loadFactoryPreset(AVAudioUnitReverbPreset preset);

    std::string description() const override { return "AVAudioUnitReverb"; }
};
