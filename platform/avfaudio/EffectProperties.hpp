#pragma once

#include "platform/audiounit/AudioUnitParameters.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

namespace platform {

// An effect class's property: parameter `id` of its unit (0 when the unit does not answer).
// Any thread.
inline float effectProperty(const AVAudioUnit& node, AudioUnitParameterID id) {
    AudioUnitParameterValue value = 0.0f;
    const auto unit = node.auAudioUnit() ? node.audioUnit() : nullptr;
    AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &value);
    return value;
}

// Sets it; the unit clamps the value to its range. Any thread.
inline void setEffectProperty(const AVAudioUnit& node, AudioUnitParameterID id, float value) {
    const auto unit = node.auAudioUnit() ? node.audioUnit() : nullptr;
    AudioUnitSetParameter(unit, id, kAudioUnitScope_Global, 0, value, 0);
}

} // namespace platform
