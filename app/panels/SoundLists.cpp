/*
 * Sorts and filters sounds by name regardless of case; both the search and the ordering compare
 * through lowered(), so they agree on which letters are equal.
 */
#include "app/panels/SoundLists.hpp"

#include <algorithm>
#include <cctype>

namespace sound_lists {

std::string lowered(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold, so each byte goes in
    // as unsigned char.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void sortByLoweredName(std::vector<SFZDefinition>& sounds) {
    std::ranges::stable_sort(sounds, [](const SFZDefinition& a, const SFZDefinition& b) {
        return lowered(a.name) < lowered(b.name);
    });
}

std::vector<SFZDefinition> matching(const std::vector<SFZDefinition>& sounds, const std::string& text) {
    std::vector<SFZDefinition> found;
    const std::string wanted = lowered(text);
    for (const auto& sound : sounds)
        if (wanted.empty() || lowered(sound.name).find(wanted) != std::string::npos) found.push_back(sound);
    sortByLoweredName(found);
    return found;
}

} // namespace sound_lists
