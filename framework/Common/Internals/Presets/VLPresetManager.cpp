/*
 * Builds and edits sampler presets as in-memory dictionaries and passes them to and from an audio
 * unit. presetWithZones copies a skeleton, numbers the files, adds references and zones under
 * those numbers and then sets the trigger mode. The accessors return pointers into the preset they
 * are given, so edits through them change it directly, and the pointers must not outlive it. The
 * parsed skeleton is the only state shared between calls.
 */
#include "framework/Common/Internals/Presets/VLPresetManager.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"

#include <mutex>
#include <set>

namespace {

// The files of a preset are numbered upward from here; a zone's waveform must match the number in
// a "Sample:" key.
constexpr std::int64_t kFirstWaveform = 268435457;
// The same property serves both directions, reading in samplerPreset and writing in setPreset.
constexpr AudioUnitPropertyID kClassInfo = 0;

// Here scale is a finished XML fragment from scale() or range(), inserted as it stands, not a bare
// number.
std::string connection(int id, int control, long destination, bool inverse, const char* scale, int source,
                       int transform) {
    return "<dict><key>ID</key><integer>" + std::to_string(id) + "</integer><key>control</key><integer>" +
           std::to_string(control) + "</integer><key>destination</key><integer>" + std::to_string(destination) +
           "</integer><key>enabled</key><true/><key>inverse</key>" + (inverse ? "<true/>" : "<false/>") + scale +
           "<key>source</key><integer>" + std::to_string(source) + "</integer><key>transform</key><integer>" +
           std::to_string(transform) + "</integer></dict>\n";
}

std::string scale(const char* value) { return std::string("<key>scale</key><real>") + value + "</real>"; }
std::string range(const char* max, const char* min) {
    return std::string("<key>max value</key><real>") + max + "</real><key>min value</key><real>" + min + "</real>";
}

// The skeleton preset's text: one one-shot layer with nine connections, no zones.
std::string skeletonText() {
    std::string stages;
    for (int stage = 0; stage < 7; ++stage) {
        // The sustain stage has a level of 1 and neither curve nor time, so it cannot use the
        // common form below.
        if (stage == 4) {
            stages += "<dict><key>level</key><real>1</real><key>stage</key><integer>4</integer></dict>\n";
            continue;
        }
        stages += "<dict><key>curve</key><integer>" + std::to_string(stage == 1 ? 22 : 20) +
                  "</integer><key>stage</key><integer>" + std::to_string(stage) + "</integer><key>time</key><real>" +
                  (stage == 6 ? "0.004999999888241291" : "0") + "</real></dict>\n";
    }
    // The empty "Zones" array and "file-references" dictionary must be present, because the
    // accessors find containers and do not create them. The strings behind the c_str() arguments
    // are temporaries that live until the full expression ends, long enough for each connection
    // call to copy them.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>AU version</key><real>1</real><key>Instrument</key><dict><key>Layers</key><array><dict>"
           "<key>trigger mode</key><integer>11</integer>"
           "<key>Amplifier</key><dict><key>ID</key><integer>0</integer><key>enabled</key><true/></dict>"
           "<key>Connections</key><array>\n" +
           connection(0, 0, 816840704, false, scale("12800").c_str(), 300, 1) +
           connection(1, 0, 1343225856, true, scale("-96").c_str(), 301, 2) +
           connection(2, 0, 1343225856, true, scale("-96").c_str(), 7, 2) +
           connection(3, 0, 1343225856, true, scale("-96").c_str(), 11, 2) +
           connection(4, 0, 1344274432, false, range("0.50800001621246338", "-0.50800001621246338").c_str(), 10, 1) +
           connection(7, 241, 816840704, false, range("12800", "-12800").c_str(), 224, 1) +
           connection(8, 0, 816840704, false, range("100", "-100").c_str(), 242, 1) +
           connection(6, 1, 816840704, false, range("50", "-50").c_str(), 268435456, 1) +
           connection(5, 0, 1343225856, true, scale("-96").c_str(), 536870912, 1) +
           "</array><key>Envelopes</key><array><dict><key>ID</key><integer>0</integer><key>Stages</key><array>\n" +
           stages +
           "</array><key>enabled</key><true/></dict></array>"
           "<key>Filters</key><dict><key>ID</key><integer>0</integer><key>cutoff</key><real>20000</real>"
           "<key>enabled</key><false/><key>resonance</key><real>0</real><key>type</key><integer>40</integer></dict>"
           "<key>ID</key><integer>0</integer>"
           "<key>LFOs</key><array><dict><key>ID</key><integer>0</integer><key>enabled</key><true/></dict></array>"
           "<key>Oscillator</key><dict><key>ID</key><integer>0</integer><key>enabled</key><true/></dict>"
           "<key>Zones</key><array/></dict></array><key>name</key><string>Default Instrument</string></dict>"
           "<key>coarse tune</key><integer>0</integer>"
           "<key>data</key><data>AAAAAAAAAAAAAAAEAAADhAAAAAAAAAOFAAAAAAAAA4YAAAAAAAADhwAAAAA=</data>"
           "<key>file-references</key><dict/><key>fine tune</key><real>0</real><key>gain</key><real>0</real>"
           "<key>manufacturer</key><integer>1634758764</integer><key>name</key><string>Skeleton</string>"
           "<key>output</key><integer>0</integer><key>pan</key><real>0</real>"
           "<key>subtype</key><integer>1935764848</integer><key>type</key><integer>1635085685</integer>"
           "<key>version</key><integer>0</integer><key>voice count</key><integer>64</integer></dict></plist>\n";
}

// Zones and trigger mode are handled through the first layer only; any further layers are left
// alone. Null when there is no layer or the first is not a dictionary.
PropertyListDictionary* firstLayer(PropertyListDictionary& preset) {
    auto* list = VLPresetManager::layers(preset);
    return list && !list->empty() ? (*list)[0].mutableDictionary() : nullptr;
}

} // namespace

PropertyListDictionary VLPresetManager::mutableSkeleton() {
    // Parsed once, under the run-once guard, and copied for every preset.
    static const PropertyListDictionary skeleton = [] {
        auto parsed = PropertyListSerialization::propertyListFromXML(skeletonText());
        return parsed && parsed->dictionary() ? *parsed->dictionary() : PropertyListDictionary{};
    }();
    PropertyListDictionary preset = skeleton;
    // Set whatever the skeleton held, so that fileReferences finds a dictionary in the returned
    // preset.
    preset["file-references"] = PropertyListValue(PropertyListDictionary{});
    return preset;
}

// The set drops duplicates and sorts, so numbers follow path order, not zone order: zones with
// b.wav, a.wav, b.wav give a.wav 268435457 and b.wav 268435458. Null zones and empty paths get no
// number.
std::map<std::string, std::int64_t> VLPresetManager::waveformsPathIndexed(
    const std::vector<std::shared_ptr<VLPresetZone>>& zones) {
    std::set<std::string> paths;
    for (const auto& zone : zones)
        if (zone && !zone->filePath.empty()) paths.insert(zone->filePath);
    std::map<std::string, std::int64_t> numbers;
    std::int64_t next = kFirstWaveform;
    for (const auto& path : paths) numbers[path] = next++;
    return numbers;
}

// Writes the ID and waveform into the caller's own zone objects, which are shared by pointer. A
// zone reused in another preset is renumbered, and two threads must not build from the same zones
// at once.
PropertyListDictionary VLPresetManager::presetWithZones(const std::vector<std::shared_ptr<VLPresetZone>>& zones,
                                                        bool oneShot) {
    PropertyListDictionary preset = mutableSkeleton();
    const auto numbers = waveformsPathIndexed(zones);
    auto* references = fileReferences(preset);
    for (const auto& [path, number] : numbers) (*references)["Sample:" + std::to_string(number)] = PropertyListValue(path);
    auto* list = VLPresetManager::zones(preset);
    for (const auto& zone : zones) {
        // The same condition as in waveformsPathIndexed, so every zone that gets past it has a
        // number and the at() below cannot throw.
        if (!zone || zone->filePath.empty()) {
            VLLog("A preset zone without a file path is skipped");
            continue;
        }
        // Every zone gets ID 1. Both fields must be set before asDictionary turns the zone into
        // its entry.
        zone->ID = 1;
        zone->waveform = numbers.at(zone->filePath);
        list->emplace_back(zone->asDictionary());
    }
    // Needed for false too, since the skeleton starts out one-shot.
    setOneShot(preset, oneShot);
    return preset;
}

// The order of the paths matters, because each position is passed on to zoneWithFilePath: the
// third path is given 2.
PropertyListDictionary VLPresetManager::presetWithFilePaths(const std::vector<std::string>& paths, bool oneShot) {
    std::vector<std::shared_ptr<VLPresetZone>> zones;
    for (std::size_t i = 0; i < paths.size(); ++i)
        zones.push_back(VLPresetZone::zoneWithFilePath(paths[i], static_cast<std::int32_t>(i)));
    return presetWithZones(zones, oneShot);
}

// Null when the key is missing or holds something other than a dictionary.
PropertyListDictionary* VLPresetManager::fileReferences(PropertyListDictionary& preset) {
    auto it = preset.find("file-references");
    return it == preset.end() ? nullptr : it->second.mutableDictionary();
}

// Follows "Instrument" and then "Layers", giving null at the first step that is missing or of the
// wrong kind.
PropertyListArray* VLPresetManager::layers(PropertyListDictionary& preset) {
    auto it = preset.find("Instrument");
    if (it == preset.end() || !it->second.mutableDictionary()) return nullptr;
    auto& instrument = *it->second.mutableDictionary();
    auto layers = instrument.find("Layers");
    return layers == instrument.end() ? nullptr : layers->second.mutableArray();
}

PropertyListArray* VLPresetManager::zones(PropertyListDictionary& preset) {
    auto* layer = firstLayer(preset);
    if (!layer) return nullptr;
    auto it = layer->find("Zones");
    return it == layer->end() ? nullptr : it->second.mutableArray();
}

// Works on a copy because firstLayer needs a preset it may modify; the cost is copying the whole
// preset for each query. A missing layer or key, or a value other than 11, reads as false.
bool VLPresetManager::oneShot(const PropertyListDictionary& preset) {
    auto copy = preset;
    auto* layer = firstLayer(copy);
    if (!layer) return false;
    auto it = layer->find("trigger mode");
    return it != layer->end() && it->second.integer() && *it->second.integer() == 11;
}

// Off is the absence of the key, not another number. A preset without a layer is left unchanged,
// with no error.
void VLPresetManager::setOneShot(PropertyListDictionary& preset, bool oneShot) {
    auto* layer = firstLayer(preset);
    if (!layer) return;
    if (oneShot) (*layer)["trigger mode"] = PropertyListValue(std::int64_t{11});
    else layer->erase("trigger mode");
}

std::optional<PropertyListDictionary> VLPresetManager::samplerPreset(AUAudioUnit& sampler) {
    PropertyListDictionary preset;
    PropertyListDictionary* reference = &preset;
    // The property's value is a pointer to the dictionary, so the size is that of the pointer and
    // its address is what the unit receives. The result is read from the local dictionary, not
    // through the pointer afterwards.
    std::uint32_t size = sizeof(reference);
    if (sampler.getProperty(kClassInfo, kAudioUnitScope_Global, 0, &reference, &size) != noErr) return std::nullopt;
    return preset;
}

bool VLPresetManager::setPreset(const PropertyListDictionary& preset, AUAudioUnit& sampler, Error* error) {
    const PropertyListDictionary* reference = &preset;
    const OSStatus status = sampler.setProperty(kClassInfo, kAudioUnitScope_Global, 0, &reference, sizeof(reference));
    if (status == noErr) return true;
    // The failure is reported one way only: through the caller's Error when there is one,
    // otherwise in the log. On success the Error is left untouched.
    if (error) *error = Error::withDescription(NSOSStatusErrorDomain, status, "Set sampler preset fail");
    else os_log_with_type(OSLog(kVeloraLogSubsystem, "general"), OSLogType::error, "Set sampler preset fail OSStatus %i",
                          static_cast<int>(status));
    return false;
}
