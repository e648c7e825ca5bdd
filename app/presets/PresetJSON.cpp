/*
 * Converts presets between memory and JSON: write produces an object, decode reads one strictly,
 * and read accepts nearly anything by filling in defaults. The lookups in strictjson and
 * lenientjson carry that difference: the strict ones set `why` when a member is missing or of the
 * wrong type, the lenient ones just return none. Writing replaces numbers that JSON cannot
 * express, taking a parameter's default from a table built once. Banks and generated collections
 * reach the same code through writeAll and decodeAll, or through read.
 */
#include "app/presets/PresetJSON.hpp"

#include "app/presets/PresetsDiagnostics.hpp"
#include "app/Audio/BaseParameter.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"
#include "platform/foundation/FloatText.hpp"
#include "platform/foundation/JSONValues.hpp"

#include <cmath>
#include <unordered_map>

namespace strictjson {

// The result points into `object`, so it is valid only while that value lives and is not modified.
// A member holding null counts as present; its type is for the caller to judge.
const nlohmann::json* member(const nlohmann::json& object, const char* key, std::string& why) {
    if (!object.is_object()) {
        why = "a preset is not an object";
        return nullptr;
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        why = std::string("the key \"") + key + "\" is missing";
        return nullptr;
    }
    return &*found;
}

namespace {
// The shared core of the typed lookups: finds the member, then lets `read` convert it. A missing
// member keeps the message that member set, a failed conversion gets one built from `kind`, and
// success leaves `why` untouched.
template <class T, class Read>
std::optional<T> typed(const nlohmann::json& object, const char* key, std::string& why, const char* kind,
                       Read read) {
    const auto* value = member(object, key, why);
    if (!value) return std::nullopt;
    auto result = read(*value);
    if (!result) why = std::string("the value of \"") + key + "\" is not " + kind;
    return result;
}
}  // namespace

std::optional<std::string> text(const nlohmann::json& object, const char* key, std::string& why) {
    return typed<std::string>(object, key, why, "text", [](const nlohmann::json& v) -> std::optional<std::string> {
        if (!v.is_string()) return std::nullopt;
        return v.get<std::string>();
    });
}

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key, std::string& why) {
    return typed<std::int64_t>(object, key, why, "a whole number",
                               [](const nlohmann::json& v) { return platform::wholeNumber(v); });
}

std::optional<bool> boolean(const nlohmann::json& object, const char* key, std::string& why) {
    return typed<bool>(object, key, why, "true or false", [](const nlohmann::json& v) -> std::optional<bool> {
        if (!v.is_boolean()) return std::nullopt;
        return v.get<bool>();
    });
}

std::optional<double> real(const nlohmann::json& object, const char* key, std::string& why) {
    return typed<double>(object, key, why, "a number", [](const nlohmann::json& v) { return platform::realNumber(v); });
}

}  // namespace strictjson

namespace lenientjson {

// A value that is not an object acts like an empty one, which is what lets PresetJSON::read accept
// any JSON value. The pointer borrows from `object`.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A member that is present but not a whole number gives none, just like a missing one, so callers
// cover both cases with one value_or.
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    return value ? platform::wholeNumber(*value) : std::nullopt;
}

std::optional<bool> boolean(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<double> real(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    return value ? platform::realNumber(*value) : std::nullopt;
}

}  // namespace lenientjson

void PresetJSON::writeAll(platform::JSONWriter& writer, const std::vector<InstrumentPreset>& presets) {
    writer.key("presets");
    writer.beginArray();
    for (const auto& preset : presets) write(writer, preset);
    writer.endArray();
}

// All or nothing: the first preset that fails ends the reading, and those already decoded are
// dropped. An empty array is valid and gives an empty list.
std::optional<std::vector<InstrumentPreset>> PresetJSON::decodeAll(const nlohmann::json& object, std::string& why) {
    const auto* presets = strictjson::member(object, "presets", why);
    if (!presets) return std::nullopt;
    if (!presets->is_array()) {
        why = "the value of \"presets\" is not an array";
        return std::nullopt;
    }
    std::vector<InstrumentPreset> decoded;
    decoded.reserve(presets->size());
    for (const auto& element : *presets) {
        auto preset = decode(element, why);
        if (!preset) return std::nullopt;
        decoded.push_back(std::move(*preset));
    }
    return decoded;
}

float PresetJSON::defaultValue(const std::string& identifier) {
    // Built on the first call and only read afterwards; the language makes the initialisation of a
    // local static thread-safe, so no lock is needed. The leading :: picks the global function for
    // a parameter instead of this member, which takes an identifier.
    static const auto defaults = [] {
        std::unordered_map<std::string, float> byIdentifier;
        for (const auto parameter : kBaseParameterAllCases) byIdentifier.emplace(hostIdentifier(parameter), ::defaultValue(parameter));
        return byIdentifier;
    }();
    const auto found = defaults.find(identifier);
    return found == defaults.end() ? 0.0f : found->second;
}

void PresetJSON::write(platform::JSONWriter& writer, const InstrumentPreset& preset) {
    writer.beginObject();
    writer.textMember("uid", preset.uid);
    writer.textMember("name", preset.name);
    writer.integerMember("position", preset.position);
    writer.textMember("infoText", preset.infoText);
    writer.integerMember("modWheelDestination", static_cast<std::int64_t>(preset.modWheelDestination));
    writer.booleanMember("isUser", preset.isUser);
    writer.integerMember("category", preset.category);
    writer.integerMember("bankNumber", preset.bankNumber);
    writer.integerMember("programChangeNumber", preset.programChangeNumber);
    // Written only when set; decode treats this key as optional, unlike the others written here.
    if (preset.pathOnDisk) {
        writer.textMember("pathOnDisk", *preset.pathOnDisk);
    }
    writer.integerMember("presetCategory", preset.presetCategory);
    writer.textMember("version", preset.version);
    writer.textMember("originalUid", preset.originalUid);
    writer.key("parameterValues");
    writer.beginArray();
    for (const auto& pair : preset.parameterValues) {
        // A local copy, since the pair is immutable and may be shared with other copies of the
        // preset. JSON has no form for NaN or infinity, so such a value is exchanged for the
        // default before it reaches the writer.
        float value = pair->value;
        if (!std::isfinite(value)) {
            value = defaultValue(pair->identifier);
            presetsDiagnostic("preset \"" + preset.name + "\" holds " + platform::describeFloat(pair->value) +
                              " for \"" + pair->identifier + "\"; writing its default " +
                              platform::describeFloat(value));
        }
        writer.beginObject();
        writer.textMember("identifier", pair->identifier);
        writer.key("value");
        writer.real32(value);
        writer.endObject();
    }
    writer.endArray();
    writer.key("seqTempo");
    // The same substitution for the tempo, with the fixed 120.0 that read also falls back on.
    double tempo = preset.seqTempo;
    if (!std::isfinite(tempo)) {
        tempo = 120.0;
        presetsDiagnostic("preset \"" + preset.name + "\" holds the tempo " + platform::describeDouble(preset.seqTempo) +
                          "; writing 120.0");
    }
    writer.real64(tempo);
    writer.endObject();
}

// Works in stages: look up the required members, check them together, validate the wheel
// destination, the path and the parameter pairs, and then fill in the remaining fields. A fault at
// any stage returns none, so a caller never receives a half-filled preset.
std::optional<InstrumentPreset> PresetJSON::decode(const nlohmann::json& object, std::string& why) {
    using namespace strictjson;
    InstrumentPreset preset;
    auto uid = text(object, "uid", why);
    auto name = text(object, "name", why);
    auto position = integer(object, "position", why);
    auto infoText = text(object, "infoText", why);
    auto wheel = integer(object, "modWheelDestination", why);
    auto isUser = boolean(object, "isUser", why);
    auto category = integer(object, "category", why);
    auto bankNumber = integer(object, "bankNumber", why);
    auto programChange = integer(object, "programChangeNumber", why);
    auto presetCategory = integer(object, "presetCategory", why);
    auto version = text(object, "version", why);
    auto originalUid = text(object, "originalUid", why);
    auto tempo = real(object, "seqTempo", why);
    const auto* pairs = member(object, "parameterValues", why);
    // Past this check every optional above holds a value and `pairs` is not null, which the
    // dereferences below rely on.
    if (!uid || !name || !position || !infoText || !wheel || !isUser || !category || !bankNumber || !programChange ||
        !presetCategory || !version || !originalUid || !tempo || !pairs)
        return std::nullopt;
    const auto destination = modwheelDestinationFromRawValue(*wheel);
    if (!destination) {
        why = "the value of \"modWheelDestination\" is not 0 to 3";
        return std::nullopt;
    }
    // The lenient lookup is used because absence is allowed here and must not set `why`; a present
    // path that is not text still refuses the preset.
    if (const auto* path = lenientjson::member(object, "pathOnDisk")) {
        if (!path->is_string()) {
            why = "the value of \"pathOnDisk\" is not text";
            return std::nullopt;
        }
        preset.pathOnDisk = path->get<std::string>();
    }
    if (!pairs->is_array()) {
        why = "the value of \"parameterValues\" is not an array";
        return std::nullopt;
    }
    preset.parameterValues.reserve(pairs->size());
    for (const auto& element : *pairs) {
        if (!element.is_object()) {
            why = "an element of \"parameterValues\" is not an object";
            return std::nullopt;
        }
        // The order matters little to the result, but both must be present: one incomplete pair
        // refuses the whole preset.
        auto identifier = text(element, "identifier", why);
        auto value = real(element, "value", why);
        if (!identifier || !value) return std::nullopt;
        // The number is read as a double and narrowed to the float that the pair stores.
        preset.parameterValues.push_back(
            std::make_shared<const ParameterValuePair>(std::move(*identifier), static_cast<float>(*value)));
    }
    preset.uid = std::move(*uid);
    preset.name = std::move(*name);
    preset.position = *position;
    preset.infoText = std::move(*infoText);
    preset.modWheelDestination = *destination;
    preset.isUser = *isUser;
    preset.category = *category;
    preset.bankNumber = *bankNumber;
    preset.programChangeNumber = *programChange;
    preset.presetCategory = *presetCategory;
    preset.version = std::move(*version);
    preset.originalUid = std::move(*originalUid);
    preset.seqTempo = *tempo;
    return preset;
}

// Never fails: each missing or mistyped member gets a default. Members it does not take over from
// the object are `category`, set to 0, and `originalUid`, set to the uid chosen here.
InstrumentPreset PresetJSON::read(const nlohmann::json& object, bool newUID) {
    using namespace lenientjson;
    InstrumentPreset preset;
    // With `newUID` a stored uid is ignored, so the result gets an identity of its own; otherwise
    // a new one is made only when no text is stored.
    std::optional<std::string> uid = newUID ? std::nullopt : text(object, "uid");
    preset.uid = uid ? std::move(*uid) : VLNewUUIDString();
    preset.name = text(object, "name").value_or("PresetFromDictionary");
    preset.position = integer(object, "position").value_or(0);
    preset.infoText = text(object, "infoText").value_or("Primara Pixtorn Preset");
    // A missing destination becomes -1, which is outside 0 to 3, so it takes the same path as a
    // stored 7: no destination, hence layerMix.
    preset.modWheelDestination = modwheelDestinationFromRawValue(integer(object, "modWheelDestination").value_or(-1))
                                     .value_or(ModwheelDestination::layerMix);
    preset.isUser = boolean(object, "isUser").value_or(false);
    preset.category = 0;
    preset.bankNumber = integer(object, "bankNumber").value_or(0);
    preset.programChangeNumber = integer(object, "programChangeNumber").value_or(0);
    preset.pathOnDisk = text(object, "pathOnDisk");
    preset.presetCategory = integer(object, "presetCategory").value_or(0);
    auto version = text(object, "version");
    // The build number is fetched only when no version text is stored; value_or would evaluate the
    // call every time.
    preset.version = version ? std::move(*version) : runningBuildNumber();
    // Must follow the choice of uid above, because it copies the result.
    preset.originalUid = preset.uid;
    const auto* pairs = member(object, "parameterValues");
    if (pairs && pairs->is_array()) {
        // Checked before anything is added, so one element that is not an object leaves the preset
        // with no parameter values instead of part of them.
        bool allObjects = true;
        for (const auto& element : *pairs) allObjects = allObjects && element.is_object();
        if (allObjects) {
            preset.parameterValues.reserve(pairs->size());
            for (const auto& element : *pairs) {
                // An object lacking a usable identifier or value still yields a pair, with the
                // fallback in its place, so the list keeps the length and order of the array.
                preset.parameterValues.push_back(std::make_shared<const ParameterValuePair>(
                    text(element, "identifier").value_or(std::string()),
                    static_cast<float>(real(element, "value").value_or(0.0))));
            }
        }
    }
    preset.seqTempo = real(object, "seqTempo").value_or(120.0);
    return preset;
}
