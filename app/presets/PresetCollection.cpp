/*
 * Holds what the preset lists share: collecting uids, the JSON form of a generated collection, and
 * the filtering and ordering of banks. The JSON functions handle the collection's own name and
 * position and pass its presets to PresetJSON. The two bank sorts differ in where a bank without a
 * number lands.
 */
#include "app/presets/PresetCollection.hpp"

#include "app/presets/PresetBank.hpp"
#include "app/presets/PresetJSON.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "platform/foundation/JSONValues.hpp"

#include <algorithm>

std::vector<std::string> PresetCollection::presetUIDs() const {
    const auto& presets = collectionPresets();
    std::vector<std::string> uids;
    uids.reserve(presets.size());
    for (const auto& preset : presets) uids.push_back(preset.uid);
    return uids;
}

std::shared_ptr<AutomaticPresetCollection> AutomaticPresetCollection::decodeJSON(std::string_view text) {
    // Stands for the parse failure; a later lookup that fails overwrites it.
    std::string why = "the text is not JSON";
    const auto parsed = platform::parseJSON(text);
    std::optional<std::string> name;
    std::optional<std::int64_t> position;
    std::optional<std::vector<InstrumentPreset>> presets;
    if (parsed) {
        name = strictjson::text(*parsed, "name", why);
        position = strictjson::integer(*parsed, "position", why);
        // Presets are decoded once both other members are present, so a non-empty `presets` also
        // means `name` and `position` can be dereferenced below.
        if (name && position) presets = PresetJSON::decodeAll(*parsed, why);
    }
    if (!presets) {
        presetsDiagnostic("a preset collection does not decode: " + why);
        return nullptr;
    }
    return std::make_shared<AutomaticPresetCollection>(std::move(*name), std::move(*presets), *position);
}

std::string AutomaticPresetCollection::jsonText() const {
    platform::JSONWriter writer;
    writer.beginObject();
    writer.textMember("name", name);
    PresetJSON::writeAll(writer, presets);
    writer.integerMember("position", position);
    writer.endObject();
    return writer.take();
}

std::vector<PresetBank> banksExcludingFavorites(const std::vector<PresetBank>& banks) {
    std::vector<PresetBank> kept;
    kept.reserve(banks.size());
    for (const auto& bank : banks) {
        // Compares the text exactly, case included, so a bank named "favorites" is kept.
        if (bank.name != kFavoritesBankName) kept.push_back(bank);
    }
    return kept;
}

void sortBanksByBankNumber(std::vector<PresetBank>& banks) {
    std::stable_sort(banks.begin(), banks.end(), [](const PresetBank& a, const PresetBank& b) {
        // No number ties with 0, and ties keep their order: 2, none, 0 becomes none, 0, 2.
        return a.midiBankChangeNumber.value_or(0) < b.midiBankChangeNumber.value_or(0);
    });
}

void sortSavedBanksForLoading(std::vector<PresetBank>& banks) {
    // Twice the number, and 1 for none: none falls between 0 and 1.
    const auto rank = [](const PresetBank& bank) {
        // Number 0 ranks 0, none 1, number 1 ranks 2, so 2, none, 0 becomes 0, none, 2. The int
        // holds the largest rank, 510, which a byte could not.
        return bank.midiBankChangeNumber ? 2 * int{*bank.midiBankChangeNumber} : 1;
    };
    std::stable_sort(banks.begin(), banks.end(),
                     [&](const PresetBank& a, const PresetBank& b) { return rank(a) < rank(b); });
}
