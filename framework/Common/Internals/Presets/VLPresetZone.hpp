#pragma once

#include "platform/foundation/PropertyListValue.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One key zone of a sampler preset: a sample file on a key range. Control thread.
class VLPresetZone {
public:
    // A zone of the file on one key (root, lowest and highest key alike), enabled, not looped.
    VLPresetZone(std::string filePath, std::int32_t key);
    static std::shared_ptr<VLPresetZone> zoneWithFilePath(std::string filePath, std::int32_t key);

    bool enabled = true;
    bool loopEnabled = false;
    bool pitchTracking = false;
    std::int32_t maxKey = 0;
    std::int32_t minKey = 0;
    std::int32_t rootKey = 0;
    std::string filePath;
    std::optional<std::int64_t> ID;
    std::optional<std::int64_t> waveform;

    // "enabled", "loop enabled", "pitch tracking", "max key", "min key", "root key", and
    // "waveform" and "ID" when they are set.
    PropertyListDictionary asDictionary() const;
};
