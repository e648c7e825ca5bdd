/*
 * Turns a sampler preset dictionary into a flat list of zones. loadPresetZones walks the layers
 * and their zones in order; presetZone resolves an enabled zone's waveform number to a file, reads
 * it through a SampleFiles cache that lives for one call, and lays the preset's settings over a
 * copy of the result. The lookup helpers turn absent or differently typed values into a null, an
 * empty optional or a given default. The first error ends the walk and is returned in place of the
 * zones gathered so far.
 */
#include "platform/avfaudio/SamplerPreset.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

namespace {

constexpr OSStatus kMalformedPreset = -10851; // an invalid property value
constexpr OSStatus kMissingFile = -43;        // no file at the path
constexpr std::int64_t kOneShotTriggerMode = 11;

Error presetError(OSStatus status, const std::string& why) {
    return Error::withStatus(status, "The sampler preset " + why);
}

// The result points into the dictionary, so it is valid only while that entry stays in place.
const PropertyListValue* member(const PropertyListDictionary& dictionary, const char* key) {
    const auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// A number stored as an integer or a real (property lists written elsewhere use either).
std::optional<std::int64_t> integerMember(const PropertyListDictionary& dictionary, const char* key) {
    const auto* value = member(dictionary, key);
    if (!value) return std::nullopt;
    if (const auto* i = value->integer()) return *i;
    // The cast drops the fraction: 60.9 reads as 60.
    if (const auto* r = value->real()) return static_cast<std::int64_t>(*r);
    return std::nullopt;
}

// A flag stored as a boolean or a number; `otherwise` when absent.
bool flagMember(const PropertyListDictionary& dictionary, const char* key, bool otherwise) {
    const auto* value = member(dictionary, key);
    if (!value) return otherwise;
    if (const auto* b = value->boolean()) return *b;
    if (const auto i = integerMember(dictionary, key)) return *i != 0;
    return otherwise;
}

// Keys outside the MIDI range are clamped, not refused: 200 becomes 127 and -1 becomes 0.
std::uint8_t keyMember(const PropertyListDictionary& zone, const char* key, std::uint8_t otherwise) {
    const auto value = integerMember(zone, key);
    return value ? static_cast<std::uint8_t>(std::clamp<std::int64_t>(*value, 0, 127)) : otherwise;
}

// Reads each file once; the zones take copies of what was read.
class SampleFiles {
public:
    std::expected<const SamplerZone*, Error> read(const std::string& path) {
        // The pointers handed out aim into the map, whose nodes do not move on insertion, so
        // earlier results survive later reads. A failed read is not stored.
        if (const auto it = read_.find(path); it != read_.end()) return &it->second;
        std::error_code error;
        // With the error_code overload a file system failure does not throw; it is reported as a
        // missing file, and so is a directory.
        if (!std::filesystem::is_regular_file(path, error))
            return std::unexpected(presetError(kMissingFile, "names a file that does not exist: \"" + path + "\""));
        auto zone = loadSamplerZone(path);
        if (!zone) return std::unexpected(zone.error());
        return &read_.emplace(path, std::move(*zone)).first->second;
    }

private:
    std::map<std::string, SamplerZone> read_;
};

std::expected<SamplerZone, Error> presetZone(const PropertyListDictionary& zone, const PropertyListDictionary& references,
                                             bool oneShot, SampleFiles& files) {
    const auto waveform = integerMember(zone, "waveform");
    if (!waveform) return std::unexpected(presetError(kMalformedPreset, "has a zone without a waveform"));
    // Waveform 3 is looked up as "Sample:3".
    const auto* reference = member(references, ("Sample:" + std::to_string(*waveform)).c_str());
    if (!reference || !reference->string() || reference->string()->empty())
        return std::unexpected(
            presetError(kMalformedPreset, "has no file reference for waveform " + std::to_string(*waveform)));
    auto sample = files.read(*reference->string());
    if (!sample) return std::unexpected(sample.error());

    // Zones may share one sample with different settings, so the changes below go to a copy and
    // leave the cached zone as it was read.
    SamplerZone played = **sample;
    played.rootKey = keyMember(zone, "root key", played.rootKey);
    // Only the root key falls back to the file's own value. Absent key limits mean the full range,
    // and the file's velocity range is replaced by 0 to 127.
    played.lowKey = keyMember(zone, "min key", 0);
    played.highKey = keyMember(zone, "max key", 127);
    played.lowVelocity = 0;
    played.highVelocity = 127;
    played.pitchTracking = flagMember(zone, "pitch tracking", true);
    played.oneShot = oneShot;
    if (!flagMember(zone, "loop enabled", false)) {
        played.loops = false;
    } else if (!played.loops) {
        // The file has no loop of its own, so all of it repeats: 48000 frames loop from 0 to
        // 48000.
        played.loops = true;
        played.loopStart = 0;
        played.loopEnd = played.frames();
    }
    return played;
}

} // namespace

std::expected<std::vector<SamplerZone>, Error> loadPresetZones(const PropertyListDictionary& preset) {
    const auto* instrument = member(preset, "Instrument");
    const auto* layers = instrument && instrument->dictionary() ? member(*instrument->dictionary(), "Layers") : nullptr;
    if (!layers || !layers->array())
        return std::unexpected(presetError(kMalformedPreset, "has no instrument with layers"));
    // Static, so the reference below stays bound to a living object. Without references a preset
    // fails only once an enabled zone needs one.
    static const PropertyListDictionary kNoReferences;
    const auto* referenceValue = member(preset, "file-references");
    const auto& references =
        referenceValue && referenceValue->dictionary() ? *referenceValue->dictionary() : kNoReferences;

    SampleFiles files;
    std::vector<SamplerZone> zones;
    for (const auto& layerValue : *layers->array()) {
        const auto* layer = layerValue.dictionary();
        if (!layer) return std::unexpected(presetError(kMalformedPreset, "has a layer that is not a dictionary"));
        const auto trigger = integerMember(*layer, "trigger mode");
        const bool oneShot = trigger && *trigger == kOneShotTriggerMode;
        const auto* layerZones = member(*layer, "Zones");
        // A layer without the key adds no zones and is no error; a value of another type under it
        // is.
        if (!layerZones) continue;
        if (!layerZones->array()) return std::unexpected(presetError(kMalformedPreset, "has zones that are not a list"));
        for (const auto& zoneValue : *layerZones->array()) {
            const auto* zone = zoneValue.dictionary();
            if (!zone) return std::unexpected(presetError(kMalformedPreset, "has a zone that is not a dictionary"));
            // Skipped before its sample is looked up, so a disabled zone cannot fail the preset
            // through a missing file.
            if (!flagMember(*zone, "enabled", true)) continue;
            auto played = presetZone(*zone, references, oneShot, files);
            if (!played) return std::unexpected(played.error());
            zones.push_back(std::move(*played));
        }
    }
    return zones;
}

} // namespace platform
