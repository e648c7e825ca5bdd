/*
 * Presents the delay unit's parameters as properties of the node. Each getter and setter pair
 * passes the same parameter id to the effect property helpers, and the node keeps no copy of the
 * values.
 */
#include "platform/avfaudio/AVAudioUnitDelay.hpp"

#include "platform/avfaudio/BuiltInEffects.hpp"
#include "platform/avfaudio/EffectProperties.hpp"

namespace {

// The numbers are the hosted unit's parameter ids, so changing one would point a property at
// another parameter.
enum Parameter : AudioUnitParameterID { wetDryMixId = 0, delayTimeId = 1, feedbackId = 2, lowPassCutoffId = 3 };

} // namespace

AudioComponentDescription AVAudioUnitDelay::componentDescription() {
    return platform::builtInEffectDescription(platform::fourCharCode("dely"));
}

// The description is static, so it can be used here before the base class exists.
AVAudioUnitDelay::AVAudioUnitDelay() : AVAudioUnitEffect(makeUnit(componentDescription())) {}

double AVAudioUnitDelay::delayTime() const { return platform::effectProperty(*this, delayTimeId); }
void AVAudioUnitDelay::setDelayTime(double seconds) {
    // Parameters are floats, so a value such as 0.1 is rounded to the nearest float.
    platform::setEffectProperty(*this, delayTimeId, static_cast<float>(seconds));
}
float AVAudioUnitDelay::feedback() const { return platform::effectProperty(*this, feedbackId); }
void AVAudioUnitDelay::setFeedback(float percent) { platform::setEffectProperty(*this, feedbackId, percent); }
float AVAudioUnitDelay::lowPassCutoff() const { return platform::effectProperty(*this, lowPassCutoffId); }
void AVAudioUnitDelay::setLowPassCutoff(float hertz) { platform::setEffectProperty(*this, lowPassCutoffId, hertz); }
float AVAudioUnitDelay::wetDryMix() const { return platform::effectProperty(*this, wetDryMixId); }
void AVAudioUnitDelay::setWetDryMix(float percent) { platform::setEffectProperty(*this, wetDryMixId, percent); }
