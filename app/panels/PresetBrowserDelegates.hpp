#pragma once

#include "app/presets/InstrumentPreset.hpp"
#include "app/presets/PresetBank.hpp"

#include <string>

// What the category browser asks of the presets screen.
class CategoryControllerDelegate {
public:
    virtual ~CategoryControllerDelegate() = default;
    // Fills the browser's lists and selection from the current preset.
    virtual void updateCategoryBrowser() = 0;
    virtual void closeCategoryBrowser() = 0;
    virtual void categoryDidSelectPreset(const InstrumentPreset& preset) = 0;
};

// Who hears of the preset chosen in the search pop-over.
class SearchControllerDelegate {
public:
    virtual ~SearchControllerDelegate() = default;
    virtual void searchDidSelectPreset(const InstrumentPreset& preset) = 0;
};

// Who renames the bank the bank editor shows.
class BankPopOverDelegate {
public:
    virtual ~BankPopOverDelegate() = default;
    virtual void renameBank(const PresetBank& bank, const std::string& to) = 0;
};

// The screen's own delegate: nothing adopts or calls it.
class PresetsControllerDelegate {
public:
    virtual ~PresetsControllerDelegate() = default;
    virtual void presetsControllerDidChange() = 0;
};
