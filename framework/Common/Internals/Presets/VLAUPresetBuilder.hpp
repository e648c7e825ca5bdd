#pragma once

#include "platform/foundation/PropertyListValue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a sampler sound is triggered.
enum class SampleTriggerMode { Hold, Trigger, Loop, Repeat };
// "hold", "trigger", "loop", "repeat".
const char* rawValue(SampleTriggerMode mode) noexcept;
std::optional<SampleTriggerMode> sampleTriggerModeFromRawValue(const std::string& raw);

// Writes instrument presets for the platform sampler as XML property-list text joined from
// fixed fragments: one layer per usable sound description (a file, its root key and key
// range, how it is triggered), each with one zone, an envelope, three modulation
// connections, a filter and an LFO, and the file references that number the files. Names and
// file names are escaped; files are written atomically. Static operations only; any thread.
class VLAUPresetBuilder {
public:
    VLAUPresetBuilder() = delete;

    // Writes the preset of the sounds to `path`. Without an attack or release time, or with
    // a malformed sound, it logs an error and writes nothing.
    static void createAUPreset(const std::vector<PropertyListDictionary>& dict, const std::string& path,
                               const std::string& instrumentName, std::optional<double> attack,
                               std::optional<double> release);

    // The whole document; with empty `layers` one default layer from the other fragments.
    static std::string buildInstrument(const std::string& name, const std::string& connections,
                                       const std::string& envelopes, const std::string& filter,
                                       const std::string& lfos, const std::string& zones, const std::string& filerefs,
                                       const std::string& layers);

    // A sound description with "rootnote", "startnote", "endnote" and "filename".
    static PropertyListDictionary generateDictionary(int rootNote, const std::string& filename, int startNote,
                                                     int endNote);

    // --- Fragments ---
    static std::string generateHeader();
    static std::string generateAmplifier();
    static std::string generateConnection(std::int64_t id, std::int64_t source, std::int64_t destination,
                                          std::int64_t scale, bool inverse);
    static std::string generateConnections(std::int64_t layer);
    static std::string generateEnvelope(std::int64_t id, double delay, double attack, double hold, double decay,
                                        double sustain, double release);
    static std::string generateFilter(double cutoff, double resonance);
    static std::string generateLFO(std::int64_t id, std::int64_t waveform, double delay, double rate);
    static std::string generateZone(std::int64_t id, std::uint8_t rootNote, std::uint8_t minNote,
                                    std::uint8_t maxNote, std::int64_t waveform, std::int64_t offset,
                                    bool loopEnabled);
    static std::string generateFileReference(std::int64_t number, const std::string& filename);
    static std::string generateLayer(const std::string& connections, const std::string& envelopes,
                                     const std::string& filter, const std::string& lfos, const std::string& zones,
                                     std::int64_t layer, std::int64_t numVoices, bool oneShot);
};
