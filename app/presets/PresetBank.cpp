/*
 * Turns banks into JSON and back, with two readers that treat faults differently. The lenient path
 * runs from fromData or fromDictionary into fromJSONObject, which tolerates a bad uuid or bank
 * number; decodeJSON refuses these and explains itself through `why`. Both end in the constructor,
 * which settles the uuid, and both leave the presets themselves to PresetJSON.
 */
#include "app/presets/PresetBank.hpp"

#include "app/presets/PresetJSON.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"
#include "platform/foundation/JSONValues.hpp"

#include <algorithm>

// Inside the initialisers the names mean the parameters, not the fields. A text that does not
// canonicalise falls through value_or to a new uuid.
PresetBank::PresetBank(std::optional<std::string> uuid, std::string name, std::vector<InstrumentPreset> presets,
                       std::optional<std::uint8_t> midiBankChangeNumber, bool canDelete)
    : uuid(uuid ? VLCanonicalUUIDString(*uuid).value_or(VLNewUUIDString()) : VLNewUUIDString()),
      name(std::move(name)),
      presets(std::move(presets)),
      midiBankChangeNumber(midiBankChangeNumber),
      canDelete(canDelete) {}

std::optional<PresetBank> PresetBank::fromJSONObject(const nlohmann::json& object) {
    using namespace lenientjson;
    auto name = text(object, "name");
    const auto* presets = member(object, "presets");
    const auto canDelete = boolean(object, "canDelete");
    if (!name || !presets || !presets->is_array() || !canDelete) return std::nullopt;
    // One element that is not an object refuses the whole bank; an empty array passes and gives a
    // bank without presets.
    if (!std::all_of(presets->begin(), presets->end(), [](const nlohmann::json& p) { return p.is_object(); }))
        return std::nullopt;
    std::optional<std::uint8_t> number;
    // The range is checked before the cast, which would otherwise wrap 300 to 44. A number out of
    // range leaves the bank without one instead of refusing it.
    if (const auto whole = integer(object, "midiBankChangeNumber"); whole && *whole >= 0 && *whole <= 255)
        number = static_cast<std::uint8_t>(*whole);
    std::vector<InstrumentPreset> read;
    read.reserve(presets->size());
    for (const auto& preset : *presets) read.push_back(PresetJSON::read(preset, false));
    const auto uuid = text(object, "uuid");
    return PresetBank(uuid ? VLCanonicalUUIDString(*uuid) : std::nullopt, std::move(*name), std::move(read), number,
                      false);
}

std::optional<PresetBank> PresetBank::fromDictionary(const PropertyListDictionary& dictionary) {
    // Going through JSON lets property lists share the one lenient reader.
    return fromJSONObject(platform::jsonFromPropertyList(PropertyListValue(dictionary)));
}

std::optional<PresetBank> PresetBank::fromData(std::string_view bytes) {
    const auto parsed = platform::parseJSON(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return fromJSONObject(*parsed);
}

std::optional<PresetBank> PresetBank::decodeJSON(std::string_view text, std::string& why) {
    using namespace strictjson;
    std::string parserWhy;
    const auto parsed = platform::parseJSON(text, parserWhy);
    if (!parsed) {
        why = "the text is not JSON: " + parserWhy;
        return std::nullopt;
    }
    if (!parsed->is_object()) {
        why = "the top level is not an object";
        return std::nullopt;
    }
    // Qualified because the parameter `text` hides the function of that name.
    auto uuidText = strictjson::text(*parsed, "uuid", why);
    auto name = strictjson::text(*parsed, "name", why);
    const auto canDelete = boolean(*parsed, "canDelete", why);
    if (!uuidText || !name || !canDelete) return std::nullopt;
    auto uuid = VLCanonicalUUIDString(*uuidText);
    if (!uuid) {
        why = "the value of \"uuid\" is not a uuid";
        return std::nullopt;
    }
    std::optional<std::uint8_t> number;
    // The key may be absent, but once present it must hold a valid number, or the bank is refused.
    if (lenientjson::member(*parsed, "midiBankChangeNumber")) {
        const auto whole = integer(*parsed, "midiBankChangeNumber", why);
        if (!whole) return std::nullopt;
        if (*whole < 0 || *whole > 255) {
            why = "the value of \"midiBankChangeNumber\" is not 0 to 255";
            return std::nullopt;
        }
        number = static_cast<std::uint8_t>(*whole);
    }
    auto decoded = PresetJSON::decodeAll(*parsed, why);
    if (!decoded) return std::nullopt;
    return PresetBank(std::move(uuid), std::move(*name), std::move(*decoded), number, *canDelete);
}

std::string PresetBank::jsonText() const {
    platform::JSONWriter writer;
    writer.beginObject();
    writer.textMember("uuid", uuid);
    writer.textMember("name", name);
    PresetJSON::writeAll(writer, presets);
    // Left out when there is none, which decodeJSON reads back as no number.
    if (midiBankChangeNumber) writer.integerMember("midiBankChangeNumber", *midiBankChangeNumber);
    writer.booleanMember("canDelete", canDelete);
    writer.endObject();
    return writer.take();
}

bool PresetBank::removePreset(const std::string& uid) {
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.uid == uid; });
    if (found == presets.end()) return false;
    // Later presets move up one place, so references and iterators from this position on become
    // invalid.
    presets.erase(found);
    return true;
}
