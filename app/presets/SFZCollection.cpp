/*
 * Searches in list order and returns a copy of the match.
 */
#include "app/presets/SFZCollection.hpp"

std::optional<SFZDefinition> SFZCollection::firstSFZ(std::int64_t id) const {
    for (const auto& sfz : sfzs())
        if (sfz.id == id) return sfz;
    return std::nullopt;
}
