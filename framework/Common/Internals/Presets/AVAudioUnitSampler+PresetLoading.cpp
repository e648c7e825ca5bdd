/*
 * Connects a sampler to VLPresetManager through the sampler's audio unit.
 */
#include "framework/Common/Internals/Presets/AVAudioUnitSampler+PresetLoading.hpp"

#include "framework/Common/Internals/Presets/VLPresetManager.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/OSLog.hpp"

std::optional<PropertyListDictionary> preset(AVAudioUnitSampler& sampler) {
    return VLPresetManager::samplerPreset(*sampler.auAudioUnit());
}

bool setPreset(AVAudioUnitSampler& sampler, const PropertyListDictionary& preset) {
    // Passing an Error makes the manager fill it instead of logging for itself, so a failed load
    // is logged once, here.
    Error error;
    if (VLPresetManager::setPreset(preset, *sampler.auAudioUnit(), &error)) return true;
    os_log_with_type(OSLog(kVeloraLogSubsystem, "general"), OSLogType::error, "%s", error.description().c_str());
    return false;
}
