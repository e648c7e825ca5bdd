#include "platform/avfaudio/AVAudioUnitReverb.hpp"

#include "platform/avfaudio/BuiltInEffects.hpp"
#include "platform/avfaudio/EffectProperties.hpp"

#include <iterator>

namespace {

// Our own room settings: ids 1 to 6 (gain dB, minimum and maximum delay s, decay at 0 Hz
// and at half the rate s, reflection count).
struct Preset {
    float gain, minDelay, maxDelay, decayLow, decayHigh, reflections;
};

constexpr Preset kPresets[] = {
    {0.0f, 0.002f, 0.012f, 0.4f, 0.2f, 12},  // small room
    {0.0f, 0.004f, 0.025f, 0.8f, 0.4f, 16},  // medium room
    {0.0f, 0.006f, 0.040f, 1.2f, 0.6f, 20},  // large room
    {-1.0f, 0.008f, 0.060f, 1.8f, 0.9f, 24}, // medium hall
    {-2.0f, 0.012f, 0.090f, 2.6f, 1.2f, 28}, // large hall
    {0.0f, 0.001f, 0.020f, 1.6f, 1.4f, 32},  // plate
    {-1.0f, 0.005f, 0.035f, 1.3f, 0.8f, 18}, // medium chamber
    {-2.0f, 0.008f, 0.055f, 2.0f, 1.1f, 22}, // large chamber
    {-3.0f, 0.020f, 0.150f, 5.0f, 2.2f, 32}, // cathedral
    {0.0f, 0.007f, 0.045f, 1.0f, 0.4f, 20},  // large room 2
    {-1.0f, 0.009f, 0.065f, 2.0f, 1.0f, 24}, // medium hall 2
    {-1.0f, 0.010f, 0.070f, 2.2f, 0.7f, 26}, // medium hall 3
    {-2.0f, 0.014f, 0.100f, 3.2f, 1.6f, 30}, // large hall 2
};

} // namespace

AudioComponentDescription AVAudioUnitReverb::componentDescription() {
    return platform::builtInEffectDescription(platform::fourCharCode("rvb2"));
}

AVAudioUnitReverb::AVAudioUnitReverb() : AVAudioUnitEffect(makeUnit(componentDescription())) {}

float AVAudioUnitReverb::wetDryMix() const { return platform::effectProperty(*this, 0); }
void AVAudioUnitReverb::setWetDryMix(float percent) { platform::setEffectProperty(*this, 0, percent); }

void AVAudioUnitReverb::loadFactoryPreset(AVAudioUnitReverbPreset preset) {
    const auto index = static_cast<long>(preset);
    if (index < 0 || index >= static_cast<long>(std::size(kPresets))) return;
    const Preset& p = kPresets[index];
    const float values[] = {p.gain, p.minDelay, p.maxDelay, p.decayLow, p.decayHigh, p.reflections};
    for (AudioUnitParameterID id = 1; id <= 6; ++id) platform::setEffectProperty(*this, id, values[id - 1]);
}
