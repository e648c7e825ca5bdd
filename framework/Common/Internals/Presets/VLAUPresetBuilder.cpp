/*
 * Joins XML property-list fragments into a sampler preset and writes it to a file. createAUPreset
 * walks the sound descriptions in order, gives each distinct file name a reference number, builds
 * a layer for each sound with usable keys and hands the joined layers and references to
 * buildInstrument. Fragments nest by position: some leave a dictionary open for a later one to
 * close, so their order is part of the format. An empty envelope, filter or LFO string asks for a
 * default. Nothing is kept between calls.
 */
#include "framework/Common/Internals/Presets/VLAUPresetBuilder.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"

#include <cmath>

namespace {

using PropertyListSerialization::escaped;
using PropertyListSerialization::realText;

// Escaping here keeps a name containing "&" or "<" from breaking the document; entry relies on it
// and adds the value as finished XML.
std::string key(const std::string& name) { return "<key>" + escaped(name) + "</key>\n"; }
std::string integer(std::int64_t value) { return "<integer>" + std::to_string(value) + "</integer>\n"; }
std::string real(double value) { return "<real>" + realText(value) + "</real>\n"; }
// The text goes in digit for digit, without the formatting realText applies to a double.
std::string realLiteral(const char* text) { return std::string("<real>") + text + "</real>\n"; }
std::string string(const std::string& value) { return "<string>" + escaped(value) + "</string>\n"; }
std::string boolean(bool value) { return value ? "<true/>\n" : "<false/>\n"; }
std::string entry(const std::string& name, const std::string& value) { return key(name) + value; }

constexpr const char* kData = "AAAAAAAAAAAAAAAEAAADhAAAAAAAAAOFAAAAAAAAA4YAAAAAAAADhwAAAAA=";
// A file's number appears twice, in its "Sample:" key and in the "waveform" of its zones, and the
// two must agree for the zone to find its file.
constexpr std::int64_t kFirstReference = 268435457;

// A fixed connection of the default layer: scale, or max and min values.
std::string fixedConnection(std::int64_t id, std::int64_t control, std::int64_t destination, bool inverse,
                            const char* scale, const char* maxValue, const char* minValue, std::int64_t source,
                            std::int64_t transform) {
    std::string text = "<dict>\n" + entry("ID", integer(id)) + entry("control", integer(control)) +
                       entry("destination", integer(destination)) + entry("enabled", boolean(true)) +
                       entry("inverse", boolean(inverse));
    // With a null scale, both maxValue and minValue must be given, since realLiteral appends them
    // as C strings.
    if (scale) text += entry("scale", realLiteral(scale));
    else text += entry("max value", realLiteral(maxValue)) + entry("min value", realLiteral(minValue));
    return text + entry("source", integer(source)) + entry("transform", integer(transform)) + "</dict>\n";
}

// Used when buildInstrument gets neither layers nor connections. The numbers are those of an
// unshifted layer; generateConnections(0) starts from the same two destinations.
std::string fixedConnections() {
    return fixedConnection(0, 0, 816840704, false, "12800", nullptr, nullptr, 300, 1) +
           fixedConnection(1, 0, 1343225856, true, "-96", nullptr, nullptr, 301, 2) +
           fixedConnection(2, 0, 1343225856, true, "-96", nullptr, nullptr, 7, 2) +
           fixedConnection(4, 0, 1344274432, false, nullptr, "0.50800001621246338", "-0.50800001621246338", 10, 1) +
           fixedConnection(7, 241, 816840704, false, nullptr, "12800", "-12800", 224, 1) +
           fixedConnection(8, 0, 816840704, false, nullptr, "100", "-100", 242, 1) +
           fixedConnection(6, 1, 816840704, false, nullptr, "50", "-50", 268435456, 1) +
           fixedConnection(5, 0, 1343225856, true, "-96", nullptr, nullptr, 536870912, 1);
}

// The layer body shared by the default layer and generated ones, up to and with "Zones".
std::string layerBody(const std::string& connections, const std::string& envelopes, const std::string& filter,
                      const std::string& lfos, const std::string& zones, std::int64_t id) {
    // generateAmplifier opens the layer's dictionary and nothing here closes it, so the caller can
    // add further entries before its own closing tag. The default envelope has zero times and
    // sustain 1, the default filter a cutoff of 20000, the default LFO a rate of 3. Envelopes and
    // LFOs are wrapped in arrays here, while a filter fragment must bring its own key.
    return VLAUPresetBuilder::generateAmplifier() + key("Connections") + "<array>\n" + connections + "</array>\n" +
           key("Envelopes") + "<array>\n" +
           (envelopes.empty() ? VLAUPresetBuilder::generateEnvelope(0, 0, 0, 0, 0, 1, 0) : envelopes) +
           "</array>\n" + (filter.empty() ? VLAUPresetBuilder::generateFilter(20000, 0) : filter) +
           entry("ID", integer(id)) + key("LFOs") + "<array>\n" +
           (lfos.empty() ? VLAUPresetBuilder::generateLFO(0, 0, 0, 3) : lfos) + "</array>\n" + key("Oscillator") +
           "<dict>\n" + entry("ID", integer(0)) + entry("enabled", boolean(true)) + "</dict>\n" + key("Zones") +
           "<array>\n" + zones + "</array>\n";
}

// A note key of a sound description: a whole number from 0 to 255, else none.
std::optional<std::uint8_t> noteKey(const PropertyListDictionary& sound, const char* name) {
    const auto it = sound.find(name);
    if (it == sound.end()) return std::nullopt;
    double value = 0;
    if (const auto* i = it->second.integer()) value = static_cast<double>(*i);
    else if (const auto* r = it->second.real()) value = *r;
    else return std::nullopt;
    // 60.0 passes and 60.5 does not. NaN fails the first test because it differs from itself, and
    // the range test comes before the cast because converting an out-of-range double to an 8-bit
    // integer is undefined.
    if (value != std::floor(value) || value < 0 || value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Callers test the pointer, not the text, so an empty string still counts as present.
const std::string* stringValue(const PropertyListDictionary& sound, const char* name) {
    const auto it = sound.find(name);
    return it == sound.end() ? nullptr : it->second.string();
}

} // namespace

// createAUPreset compares "loop" and "hold" as literals, so a changed spelling has to be changed
// there as well.
const char* rawValue(SampleTriggerMode mode) noexcept {
    switch (mode) {
    case SampleTriggerMode::Hold: return "hold";
    case SampleTriggerMode::Trigger: return "trigger";
    case SampleTriggerMode::Loop: return "loop";
    case SampleTriggerMode::Repeat: return "repeat";
    }
    // Reached only by a value outside the four enumerators; without it the function would run off
    // its end.
    return "";
}

// Inverts rawValue by trying each mode, so a new enumerator must also join this list. The match is
// exact: "Loop" gives none.
std::optional<SampleTriggerMode> sampleTriggerModeFromRawValue(const std::string& raw) {
    for (auto mode : {SampleTriggerMode::Hold, SampleTriggerMode::Trigger, SampleTriggerMode::Loop,
                      SampleTriggerMode::Repeat})
        if (raw == rawValue(mode)) return mode;
    return std::nullopt;
}

// Leaves the plist element and its outer dictionary open; buildInstrument closes both at the very
// end.
std::string VLAUPresetBuilder::generateHeader() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entry("AU version", realLiteral("1"));
}

// The first opening tag belongs to the layer and stays open; only the inner amplifier dictionary
// is closed.
std::string VLAUPresetBuilder::generateAmplifier() {
    return "<dict>\n" + key("Amplifier") + "<dict>\n" + entry("ID", integer(0)) + entry("enabled", boolean(true)) +
           "</dict>\n";
}

// The scale is a whole number, so it is written without a fraction: 12800 becomes
// <real>12800</real>.
std::string VLAUPresetBuilder::generateConnection(std::int64_t id, std::int64_t source, std::int64_t destination,
                                                  std::int64_t scale, bool inverse) {
    return "<dict>\n" + entry("ID", integer(id)) + entry("control", integer(0)) +
           entry("destination", integer(destination)) + entry("enabled", boolean(true)) +
           entry("inverse", boolean(inverse)) + entry("scale", "<real>" + std::to_string(scale) + "</real>\n") +
           entry("source", integer(source)) + entry("transform", integer(1)) + "</dict>\n";
}

// Each layer moves its destinations, and the source of the second connection, up by 256. Layer 1
// gives 816840960, 1343226112 and source 536871168; layer 2 is another 256 higher. Sources 300 and
// 301 stay the same in every layer.
std::string VLAUPresetBuilder::generateConnections(std::int64_t layer) {
    const std::int64_t b = 256 * layer;
    return generateConnection(0, 300, 816840704 + b, 12800, false) +
           generateConnection(1, 536870912 + b, 1343225856 + b, -96, true) +
           generateConnection(2, 301, 1343225856 + b, -96, true);
}

// Writes seven stages numbered 0 to 6 in order. Stage 1, the attack, is the one with curve 22.
// Stage 4, the sustain, has a level instead of a curve and time, so it bypasses the lambda, and
// stage 6 has a fixed time that callers cannot set.
std::string VLAUPresetBuilder::generateEnvelope(std::int64_t id, double delay, double attack, double hold,
                                                double decay, double sustain, double release) {
    auto stage = [](int curve, int number, double time) {
        return "<dict>\n" + entry("curve", integer(curve)) + entry("stage", integer(number)) +
               entry("time", real(time)) + "</dict>\n";
    };
    return "<dict>\n" + entry("ID", integer(id)) + key("Stages") + "<array>\n" + stage(20, 0, delay) +
           stage(22, 1, attack) + stage(20, 2, hold) + stage(20, 3, decay) + "<dict>\n" +
           entry("level", real(sustain)) + entry("stage", integer(4)) + "</dict>\n" + stage(20, 5, release) +
           "<dict>\n" + entry("curve", integer(20)) + entry("stage", integer(6)) +
           entry("time", realLiteral("0.004999999888241291")) + "</dict>\n" + "</array>\n" +
           entry("enabled", boolean(true)) + "</dict>\n";
}

// Brings its own "Filters" key, unlike the envelope and LFO fragments. The filter is written as
// not enabled, whatever cutoff and resonance are passed.
std::string VLAUPresetBuilder::generateFilter(double cutoff, double resonance) {
    return key("Filters") + "<dict>\n" + entry("ID", integer(0)) + entry("cutoff", real(cutoff)) +
           entry("enabled", boolean(false)) + entry("resonance", real(resonance)) + entry("type", integer(40)) +
           "</dict>\n";
}

// Waveform 0 is expressed by leaving the key out.
std::string VLAUPresetBuilder::generateLFO(std::int64_t id, std::int64_t waveform, double delay, double rate) {
    return "<dict>\n" + entry("ID", integer(id)) + entry("delay", real(delay)) + entry("enabled", boolean(true)) +
           entry("rate", real(rate)) + (waveform != 0 ? entry("waveform", integer(waveform)) : std::string()) +
           "</dict>\n";
}

// The waveform plus the offset must equal the number of a file reference. createAUPreset passes
// the full number with offset 0; a caller counting files from 0 could pass 2 with offset 268435457
// to get 268435459. The order of minNote and maxNote is not checked.
std::string VLAUPresetBuilder::generateZone(std::int64_t id, std::uint8_t rootNote, std::uint8_t minNote,
                                            std::uint8_t maxNote, std::int64_t waveform, std::int64_t offset,
                                            bool loopEnabled) {
    return "<dict>\n" + entry("ID", integer(id)) + entry("enabled", boolean(true)) +
           entry("loop enabled", boolean(loopEnabled)) + entry("max key", integer(maxNote)) +
           entry("min key", integer(minNote)) + entry("root key", integer(rootNote)) +
           entry("waveform", integer(waveform + offset)) + "</dict>\n";
}

// Number 268435457 gives the key "Sample:268435457". These entries belong inside the
// "file-references" dictionary.
std::string VLAUPresetBuilder::generateFileReference(std::int64_t number, const std::string& filename) {
    return entry("Sample:" + std::to_string(number), string(filename));
}

// The layer number is both the ID and, when no connections are passed, the shift for
// generateConnections; connections passed in should be built for the same layer. One-shot is
// marked by trigger mode 11, and otherwise the key is left out, which is also how
// VLPresetManager::oneShot reads it. The last tag closes the dictionary that generateAmplifier
// opened.
std::string VLAUPresetBuilder::generateLayer(const std::string& connections, const std::string& envelopes,
                                             const std::string& filter, const std::string& lfos,
                                             const std::string& zones, std::int64_t layer, std::int64_t numVoices,
                                             bool oneShot) {
    return layerBody(connections.empty() ? generateConnections(layer) : connections, envelopes, filter, lfos, zones,
                     layer) +
           (oneShot ? entry("trigger mode", integer(11)) : std::string()) + entry("voice count", integer(numVoices)) +
           "</dict>\n";
}

std::string VLAUPresetBuilder::buildInstrument(const std::string& name, const std::string& connections,
                                               const std::string& envelopes, const std::string& filter,
                                               const std::string& lfos, const std::string& zones,
                                               const std::string& filerefs, const std::string& layers) {
    std::string text = generateHeader() + key("Instrument") + "<dict>\n" + key("Layers") + "<array>\n";
    // Ready layers take over completely: the connection, envelope, filter, LFO and zone arguments
    // are then ignored. Each ready layer must already be closed, while the default one is closed
    // here.
    if (layers.empty())
        text += layerBody(connections.empty() ? fixedConnections() : connections, envelopes, filter, lfos, zones, 0) +
                "</dict>\n";
    else text += layers;
    // The instrument inside has a fixed name; the caller's name goes to the outer dictionary
    // below.
    text += "</array>\n" + entry("name", string("Code Generated Instrument")) + "</dict>\n";
    text += entry("coarse tune", integer(0)) + key("data") + "<data>\n" + kData + "\n</data>\n" +
            key("file-references") + "<dict>\n" + filerefs + "</dict>\n" + entry("fine tune", real(0)) +
            entry("gain", real(0)) + entry("manufacturer", integer(1634758764)) + entry("name", string(name)) +
            entry("output", integer(0)) + entry("pan", real(0)) + entry("subtype", integer(1935764848)) +
            entry("type", integer(1635085685)) + entry("version", integer(0)) + entry("voice count", integer(16)) +
            "</dict>\n</plist>\n";
    return text;
}

// Key numbers are not checked here; createAUPreset later treats one outside 0 to 255 as missing.
// No trigger mode is set, so the sound becomes one-shot there.
PropertyListDictionary VLAUPresetBuilder::generateDictionary(int rootNote, const std::string& filename, int startNote,
                                                             int endNote) {
    return {{"rootnote", rootNote}, {"startnote", startNote}, {"endnote", endNote}, {"filename", filename}};
}

// The whole text is built in memory before the write at the end, so an early return leaves a file
// already at the path untouched. Callers get no result; failures show only in the log.
void VLAUPresetBuilder::createAUPreset(const std::vector<PropertyListDictionary>& dict, const std::string& path,
                                       const std::string& instrumentName, std::optional<double> attack,
                                       std::optional<double> release) {
    if (!attack || !release) {
        VLLog("Error: an attack and a release time are needed to write " + path);
        return;
    }
    // Holds the sounds handled so far, each with its "sampleNum", so that a repeated file name can
    // reuse its number. Each new sound is compared with all of them.
    std::vector<PropertyListDictionary> copies;
    std::string filerefs;
    std::string layers;
    std::int64_t references = 0;
    for (std::size_t i = 0; i < dict.size(); ++i) {
        // A copy, because missing keys and the sample number are filled in below and the caller's
        // description must not change.
        PropertyListDictionary sound = dict[i];
        const std::string* filename = stringValue(sound, "filename");
        std::optional<std::int64_t> number;
        for (const auto& copy : copies) {
            const std::string* known = stringValue(copy, "filename");
            // One sound without a file name abandons the whole preset. For the first sound this
            // loop has nothing to visit, so the check further down catches it.
            if (!filename || !known) {
                VLLog("Unable to load new sound in PresetBuilder");
                return;
            }
            if (*known != *filename) continue;
            const auto sample = copy.find("sampleNum");
            if (sample == copy.end() || !sample->second.integer()) {
                VLLog("No sampleNum provided in PresetBuilder");
                return;
            }
            number = *sample->second.integer(); // a later match overrides an earlier one
        }
        const auto root = noteKey(sound, "rootnote");
        // If either end of the range is unusable, both become the root: root 60 with start 40 and
        // no end gives 60 to 60, not 40 to 60. Without a root nothing is filled in, and the sound
        // gets no layer.
        if ((!noteKey(sound, "startnote") || !noteKey(sound, "endnote")) && root) {
            sound["startnote"] = PropertyListValue(std::int64_t{*root});
            sound["endnote"] = PropertyListValue(std::int64_t{*root});
        }
        if (!number) {
            if (!filename) {
                VLLog("No filename provided in PresetBuilder");
                return;
            }
            // Only a new file name advances the count: files a, b, a get 268435457, 268435458,
            // 268435457, with two references written.
            number = kFirstReference + references++;
            filerefs += generateFileReference(*number, *filename);
        }
        // Read again because the fallback above may have replaced them.
        const auto start = noteKey(sound, "startnote");
        const auto end = noteKey(sound, "endnote");
        const std::string* mode = stringValue(sound, "triggerMode");
        sound["sampleNum"] = PropertyListValue(*number);
        // Stored before the key check, so a sound that gets no layer still shares its number with
        // later ones, and its file reference stays in the preset.
        copies.push_back(sound);
        if (!root || !start || !end) continue;
        const bool loop = mode && *mode == "loop";
        // "loop" loops the zone and "hold" does neither; "trigger", "repeat", an unknown mode or
        // none at all makes the layer one-shot.
        const bool oneShot = !loop && !(mode && *mode == "hold");
        const std::string envelope = generateEnvelope(0, 0, *attack, 0, 0, 1, *release);
        const std::string zone = generateZone(static_cast<std::int64_t>(i), *root, *start, *end, *number, 0, loop);
        // Counts from the sound's position, not from the layers written: if the second of three
        // sounds is skipped, the layers are 1 and 3. The zone ID is one lower.
        const auto layer = static_cast<std::int64_t>(i) + 1;
        layers += generateLayer(generateConnections(layer), envelope, "", "", zone, layer, 1, oneShot);
    }
    // With no layer the default layer is written with an empty zone list.
    const std::string text = buildInstrument(instrumentName, "", "", "", "", "", filerefs, layers);
    if (auto written = PropertyListSerialization::writeTextAtomically(text, path); !written) {
        VLLog("Could not write to " + path);
        VLLog(written.error().localizedDescription());
    }
}
