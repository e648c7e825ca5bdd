#pragma once

#include "app/presets/InstrumentPreset.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PresetBank;

// What the preset browser lists: a named, ordered list of presets with a JSON form. Banks
// and the generated collections adopt it. Any thread except the render thread.
class PresetCollection {
public:
    virtual ~PresetCollection() = default;

    virtual const std::string& collectionName() const = 0;
    virtual void setCollectionName(std::string name) = 0;
    virtual const std::vector<InstrumentPreset>& collectionPresets() const = 0;
    virtual std::string jsonText() const = 0;

    // The uid of every preset, in order, duplicates included.
    std::vector<std::string> presetUIDs() const;
};

// A collection the presets manager makes on request ("All", "Alphabetical"); not stored.
class AutomaticPresetCollection : public PresetCollection {
public:
    AutomaticPresetCollection(std::string name, std::vector<InstrumentPreset> presets, std::int64_t position)
        : name(std::move(name)), presets(std::move(presets)), position(position) {}

    // The strict reader of the JSON form ("name", "presets", "position", all required).
    static std::shared_ptr<AutomaticPresetCollection> decodeJSON(std::string_view text);

    const std::string& collectionName() const override { return name; }
    void setCollectionName(std::string newName) override { name = std::move(newName); }
    const std::vector<InstrumentPreset>& collectionPresets() const override { return presets; }
    std::string jsonText() const override;

    std::string name;
    std::vector<InstrumentPreset> presets;
    std::int64_t position = 0;
};

// The name of the favourites bank.
inline constexpr const char* kFavoritesBankName = "Favorites";

// The banks of `banks`, in order, whose name is not exactly the favourites bank's name.
std::vector<PresetBank> banksExcludingFavorites(const std::vector<PresetBank>& banks);

// Sorts in place by bank number, a bank without one counting as 0; stable.
void sortBanksByBankNumber(std::vector<PresetBank>& banks);

// The order a start puts the saved banks in: by bank number, a bank without one after those
// numbered 0 and before those numbered 1; stable.
void sortSavedBanksForLoading(std::vector<PresetBank>& banks);
