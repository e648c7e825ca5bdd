/*
 * Indexes the loaded banks once by pointer and answers row and uid queries from that. The
 * constructor splits off the favourites bank and sorts the rest, and the queries walk that order.
 * The pointers refer into the caller's vector, so adding, removing or replacing banks or presets
 * calls for a new lookup.
 */
#include "app/panels/PresetLookup.hpp"

#include "app/presets/PresetSorting.hpp"

#include <algorithm>

PresetLookup::PresetLookup(const std::vector<PresetBank>& banksLoaded) {
    for (const auto& bank : banksLoaded) {
        if (bank.name == kFavoritesBankName) {
            // The first favourites bank wins; a later one goes into neither member.
            if (!favorites) favorites = &bank;
            continue;
        }
        ordered.push_back(&bank);
    }
    // A bank without a number sorts as 0, and stability keeps banks of equal number in loaded
    // order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const PresetBank* a, const PresetBank* b) {
        return a->midiBankChangeNumber.value_or(0) < b->midiBankChangeNumber.value_or(0);
    });
}

// The favourites bank isn't searched, so a uid held only there has no home.
std::optional<PresetLookup::Home> PresetLookup::homeOf(const std::string& uid) const {
    for (const PresetBank* bank : ordered)
        for (std::size_t i = 0; i < bank->presets.size(); ++i)
            if (bank->presets[i].uid == uid) return Home{bank, i};
    return std::nullopt;
}

bool PresetLookup::isFavorite(const std::string& uid) const {
    return favorites && std::any_of(favorites->presets.begin(), favorites->presets.end(),
                                    [&](const InstrumentPreset& p) { return p.uid == uid; });
}

std::optional<std::vector<const InstrumentPreset*>> PresetLookup::collectionPresets(const std::string& name,
                                                                                    bool& isBank) const {
    std::vector<const InstrumentPreset*> presets;
    isBank = false;
    if (name == "All" || name == "Alphabetical") {
        for (const PresetBank* bank : ordered)
            for (const auto& p : bank->presets) presets.push_back(&p);
        if (name == "Alphabetical") {
            // Names are lower-cased once each, not in every comparison. Only the key is compared,
            // so equal names stay in bank order.
            std::vector<std::pair<std::string, const InstrumentPreset*>> keyed;
            keyed.reserve(presets.size());
            for (const auto* p : presets) keyed.emplace_back(lowerCasedName(p->name), p);
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < keyed.size(); ++i) presets[i] = keyed[i].second;
        }
        return presets;
    }
    const PresetBank* bank = bankNamed(name, isBank);
    if (!isBank) return std::nullopt;
    // Favourites with none loaded is a match with a null bank: the result is an empty list, not
    // nullopt.
    if (bank)
        for (const auto& p : bank->presets) presets.push_back(&p);
    return presets;
}

const InstrumentPreset* PresetLookup::collectionPreset(const std::string& name, int row, bool& isBank) const {
    isBank = false;
    // Must precede the cast, which would turn -1 into a huge index.
    if (row < 0) return nullptr;
    auto left = static_cast<std::size_t>(row);
    if (name == "All") {
        // With banks of 3 and 5 presets, row 4 passes the first, leaving 1, and gives the second
        // bank's preset at index 1.
        for (const PresetBank* bank : ordered) {
            if (left < bank->presets.size()) return &bank->presets[left];
            left -= bank->presets.size();
        }
        return nullptr;
    }
    if (name == "Alphabetical") {
        const auto presets = collectionPresets(name, isBank);
        return left < presets->size() ? (*presets)[left] : nullptr;
    }
    const PresetBank* bank = bankNamed(name, isBank);
    return bank && left < bank->presets.size() ? &bank->presets[left] : nullptr;
}

const PresetBank* PresetLookup::bankNamed(const std::string& name, bool& matched) const {
    // The favourites bank of the list is the loaded one, else an empty one.
    matched = true;
    if (name == kFavoritesBankName) return favorites;
    for (const PresetBank* b : ordered)
        if (b->name == name) return b;
    matched = false;
    return nullptr;
}
