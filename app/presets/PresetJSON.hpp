#pragma once

#include "app/presets/InstrumentPreset.hpp"
#include "platform/foundation/JSONWriter.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// The JSON form of presets on parsed values, shared by the preset, bank and collection
// records. Any thread except the render thread.
struct PresetJSON {
    // Writes the preset's object; non-finite values are replaced (and logged) first.
    static void write(platform::JSONWriter& writer, const InstrumentPreset& preset);

    // The strict reader; on failure none and `why` names the first fault.
    static std::optional<InstrumentPreset> decode(const nlohmann::json& object, std::string& why);

    // The member "presets": writing the array of objects, and the strict reader of it.
    static void writeAll(platform::JSONWriter& writer, const std::vector<InstrumentPreset>& presets);
    static std::optional<std::vector<InstrumentPreset>> decodeAll(const nlohmann::json& object, std::string& why);

    // The lenient reader of one object (anything else reads as an empty object).
    static InstrumentPreset read(const nlohmann::json& object, bool newUID);

    // The stored default of the parameter with this host identifier; 0 for an unknown one.
    static float defaultValue(const std::string& identifier);
};

// Lookups shared by the strict readers of the records: the member `key` of `object` with
// the type the reader needs, or none (with `why` set) when missing or of another type.
namespace strictjson {
const nlohmann::json* member(const nlohmann::json& object, const char* key, std::string& why);
std::optional<std::string> text(const nlohmann::json& object, const char* key, std::string& why);
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key, std::string& why);
std::optional<bool> boolean(const nlohmann::json& object, const char* key, std::string& why);
std::optional<double> real(const nlohmann::json& object, const char* key, std::string& why);
}  // namespace strictjson

// Lenient lookups: the member with the wanted type, or none.
namespace lenientjson {
const nlohmann::json* member(const nlohmann::json& object, const char* key);
std::optional<std::string> text(const nlohmann::json& object, const char* key);
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key);
std::optional<bool> boolean(const nlohmann::json& object, const char* key);
std::optional<double> real(const nlohmann::json& object, const char* key);
}  // namespace lenientjson
