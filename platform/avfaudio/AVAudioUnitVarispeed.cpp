/*
 * Sets up an effect node over the built-in 'vari' effect unit and keeps no rate of its own: rate
 * and setRate go to the unit's effect property 0.
 */
#include "platform/avfaudio/AVAudioUnitVarispeed.hpp"

#include "platform/avfaudio/BuiltInEffects.hpp"
#include "platform/avfaudio/EffectProperties.hpp"

AudioComponentDescription AVAudioUnitVarispeed::componentDescription() {
    return platform::builtInEffectDescription(platform::fourCharCode("vari"));
}

AVAudioUnitVarispeed::AVAudioUnitVarispeed() : AVAudioUnitEffect(makeUnit(componentDescription())) {}

float AVAudioUnitVarispeed::rate() const { return platform::effectProperty(*this, 0); }
void AVAudioUnitVarispeed::setRate(float rate) { platform::setEffectProperty(*this, 0, rate); }
