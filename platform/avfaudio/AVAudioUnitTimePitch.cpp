/*
 * Presents the time-pitch unit's parameters as properties of the node, reading and writing them in
 * the hosted unit without a copy here.
 */
#include "platform/avfaudio/AVAudioUnitTimePitch.hpp"

#include "platform/avfaudio/BuiltInEffects.hpp"
#include "platform/avfaudio/EffectProperties.hpp"

AudioComponentDescription AVAudioUnitTimePitch::componentDescription() {
    return platform::builtInEffectDescription(platform::fourCharCode("nutp"));
}

AVAudioUnitTimePitch::AVAudioUnitTimePitch() : AVAudioUnitEffect(makeUnit(componentDescription())) {}

// The ids are 0 for rate, 1 for pitch and 2 for overlap; a getter and its setter must keep the
// same one, or a value written would not be the one read back.
float AVAudioUnitTimePitch::rate() const { return platform::effectProperty(*this, 0); }
void AVAudioUnitTimePitch::setRate(float rate) { platform::setEffectProperty(*this, 0, rate); }
float AVAudioUnitTimePitch::pitch() const { return platform::effectProperty(*this, 1); }
void AVAudioUnitTimePitch::setPitch(float cents) { platform::setEffectProperty(*this, 1, cents); }
float AVAudioUnitTimePitch::overlap() const { return platform::effectProperty(*this, 2); }
void AVAudioUnitTimePitch::setOverlap(float overlap) { platform::setEffectProperty(*this, 2, overlap); }
