#pragma once

#include "framework/Common/Internals/Presets/VLPresetZone.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AUAudioUnit;

// Sampler presets built in memory from a built-in skeleton preset, one key zone per sample
// file, and the calls that read a sampler unit's preset and load one into it (its class-info
// property). Static operations; control thread.
class VLPresetManager {
public:
    VLPresetManager() = delete;

    // One zone per path, the zone of path i on key i.
    static PropertyListDictionary presetWithFilePaths(const std::vector<std::string>& paths, bool oneShot);
    // The zones (each given ID 1 and its file's number as waveform); a zone without a path is
    // skipped with a log line.
    static PropertyListDictionary presetWithZones(const std::vector<std::shared_ptr<VLPresetZone>>& zones,
                                                  bool oneShot);

    // The unit's class-info property, or none when it reports an error.
    static std::optional<PropertyListDictionary> samplerPreset(AUAudioUnit& sampler);
    // Sets the unit's class-info property; on failure fills `error` (or logs) and answers false.
    static bool setPreset(const PropertyListDictionary& preset, AUAudioUnit& sampler, Error* error = nullptr);

    // A new copy of the skeleton preset, parsed once for the process.
    static PropertyListDictionary mutableSkeleton();
    // Each distinct non-empty path with its number, from 268435457 up, in path order.
    static std::map<std::string, std::int64_t> waveformsPathIndexed(
        const std::vector<std::shared_ptr<VLPresetZone>>& zones);

    // --- Accessors of a preset dictionary ---
    static PropertyListDictionary* fileReferences(PropertyListDictionary& preset);
    static PropertyListArray* layers(PropertyListDictionary& preset);
    static PropertyListArray* zones(PropertyListDictionary& preset);
    static bool oneShot(const PropertyListDictionary& preset);
    static void setOneShot(PropertyListDictionary& preset, bool oneShot);
};
