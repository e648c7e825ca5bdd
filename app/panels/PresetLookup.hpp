#pragma once

#include "app/presets/PresetBank.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The presets manager's banks seen in place, without copying a bank or a preset: what the
// presets table asks for every row. Valid while the loaded banks stay unchanged. Main thread.
struct PresetLookup {
    // The banks other than the favourites bank, by bank number (stable).
    std::vector<const PresetBank*> ordered;
    const PresetBank* favorites = nullptr;

    explicit PresetLookup(const std::vector<PresetBank>& banksLoaded);

    // The first ordered bank holding the uid, and the preset's index in it.
    struct Home {
        const PresetBank* bank;
        std::size_t index;
    };
    std::optional<Home> homeOf(const std::string& uid) const;
    bool isFavorite(const std::string& uid) const;

    // The presets of the collection of that name as the collection list orders it ("All",
    // "Alphabetical", "Favorites", then the banks); `isBank` says whether it is a bank. None
    // for a name that matches nothing.
    std::optional<std::vector<const InstrumentPreset*>> collectionPresets(const std::string& name, bool& isBank) const;
    // The preset at `row` of that collection, found without listing the collection (but for
    // "Alphabetical", which is sorted afresh); null past its end or for a name that matches
    // nothing. `isBank` as above.
    const InstrumentPreset* collectionPreset(const std::string& name, int row, bool& isBank) const;

private:
    // The bank a collection name stands for: the favourites bank (null when none is loaded)
    // or the ordered bank of that name; `matched` is false for a name that matches nothing.
    const PresetBank* bankNamed(const std::string& name, bool& matched) const;
};
