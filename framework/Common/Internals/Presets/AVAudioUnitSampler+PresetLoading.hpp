#pragma once

#include "platform/avfaudio/AVAudioUnitSampler.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <optional>

// Preset loading on the platform sampler, through its unit's class-info property (see
// VLPresetManager). Control thread.

// The sampler's current preset, or none when its unit reports an error.
std::optional<PropertyListDictionary> preset(AVAudioUnitSampler& sampler);

// Loads `preset` into the sampler; when that fails the error is logged ("%@") and the
// sampler keeps its previous preset. True when it loaded.
bool setPreset(AVAudioUnitSampler& sampler, const PropertyListDictionary& preset);
