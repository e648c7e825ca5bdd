#pragma once

#include "app/presets/PresetCollection.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A named, ordered group of presets, stored as one file; with a uuid, an optional MIDI bank
// number and a deletable flag. A plain value. Any thread except the render thread.
struct PresetBank : PresetCollection {
    // The canonical upper-case uuid text.
    std::string uuid;
    std::string name;
    std::vector<InstrumentPreset> presets;
    std::optional<std::uint8_t> midiBankChangeNumber;
    bool canDelete = false;

    // A bank with these fields; an absent uuid, or a text that is no uuid, becomes a fresh one.
    PresetBank(std::optional<std::string> uuid, std::string name, std::vector<InstrumentPreset> presets,
               std::optional<std::uint8_t> midiBankChangeNumber, bool canDelete);

    // The lenient reader: none unless "name" is text, "presets" an array of dictionaries and
    // "canDelete" a flag; `canDelete` becomes false, a bank number is taken when whole and 0
    // to 255, presets are read leniently keeping their uids, an invalid uuid becomes fresh.
    static std::optional<PresetBank> fromDictionary(const PropertyListDictionary& dictionary);
    static std::optional<PresetBank> fromJSONObject(const nlohmann::json& object);

    // The lenient reader of a JSON document's bytes; none when it is not JSON or not an object.
    static std::optional<PresetBank> fromData(std::string_view bytes);

    // The strict reader of the JSON form; none, with `why` naming the fault, when a required
    // key is missing, a type is wrong, the uuid is none, the number is outside 0 to 255, or
    // a preset fails.
    static std::optional<PresetBank> decodeJSON(std::string_view text, std::string& why);

    // The JSON form ("midiBankChangeNumber" only when the bank has a number).
    std::string jsonText() const override;

    // Removes the first preset with `uid`; false when none has it.
    bool removePreset(const std::string& uid);

    const std::string& collectionName() const override { return name; }
    void setCollectionName(std::string newName) override { name = std::move(newName); }
    const std::vector<InstrumentPreset>& collectionPresets() const override { return presets; }
};
