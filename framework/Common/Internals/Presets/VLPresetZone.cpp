/*
 * Builds a key zone whose range is the single key it is given, and turns a zone into the
 * dictionary form that a sampler preset holds.
 */
#include "framework/Common/Internals/Presets/VLPresetZone.hpp"

VLPresetZone::VLPresetZone(std::string path, std::int32_t key)
    : maxKey(key), minKey(key), rootKey(key), filePath(std::move(path)) {}

std::shared_ptr<VLPresetZone> VLPresetZone::zoneWithFilePath(std::string filePath, std::int32_t key) {
    return std::make_shared<VLPresetZone>(std::move(filePath), key);
}

PropertyListDictionary VLPresetZone::asDictionary() const {
    PropertyListDictionary d{{"enabled", enabled},
                             {"loop enabled", loopEnabled},
                             {"pitch tracking", pitchTracking},
                             {"max key", std::int64_t{maxKey}},
                             {"min key", std::int64_t{minKey}},
                             {"root key", std::int64_t{rootKey}}};
    // The waveform number and ID have no default, so an unset one leaves its key out instead of
    // writing a zero.
    if (waveform) d["waveform"] = PropertyListValue(*waveform);
    if (ID) d["ID"] = PropertyListValue(*ID);
    return d;
}
