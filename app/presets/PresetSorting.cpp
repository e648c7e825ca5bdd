#include "app/presets/PresetSorting.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes from 0x80 up would give where char is signed.
std::string lowerCasedName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

void sortPresetsByName(std::vector<InstrumentPreset>& presets) {
    // Each key is lower-cased once, not at every comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    // Sorting small keys with their original indices avoids shuffling whole presets.
    keys.reserve(presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i) keys.emplace_back(lowerCasedName(presets[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<InstrumentPreset> sorted;
    sorted.reserve(presets.size());
    // Each index occurs once in `keys`, so no preset is moved from twice.
    for (const auto& key : keys) sorted.push_back(std::move(presets[key.second]));
    presets = std::move(sorted);
}
