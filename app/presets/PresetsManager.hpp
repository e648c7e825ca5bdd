#pragma once

#include "app/presets/PresetBank.hpp"
#include "app/presets/PresetCollection.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppSetting;

// What the presets manager needs of its owner: the settings that record deleted banks, and
// storing them.
class PresetManagerDelegate {
public:
    virtual ~PresetManagerDelegate() = default;
    virtual std::shared_ptr<AppSetting> appSettings() = 0;
    virtual void updateAndSaveAppSettings() = 0;
};

// The instrument's keeper of presets, one per process: loads the saved banks, merges in the
// factory banks the user does not have, keeps the favourites bank and numbers the banks for
// MIDI bank select; every change to a bank is written to its file before the call returns.
// Main thread (only `shared()` may be called from any thread).
class PresetsManager {
    struct Key {};

public:
    // The process-wide instance, created and loaded on first use (one creation even when
    // several threads ask at once); it sees the deleted banks of the process's settings store.
    static const std::shared_ptr<PresetsManager>& shared();

    // A manager that loads at once, leaving out the banks whose uuid text is in
    // `deletedPresetBankIDs`.
    static std::shared_ptr<PresetsManager> create(const std::set<std::string>& deletedPresetBankIDs);

    PresetsManager(Key, const std::set<std::string>& deletedPresetBankIDs);
    PresetsManager(const PresetsManager&) = delete;
    PresetsManager& operator=(const PresetsManager&) = delete;
    virtual ~PresetsManager() = default;

    // Held weakly.
    std::shared_ptr<PresetManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PresetManagerDelegate>& delegate) { delegate_ = delegate; }

    // The banks in load order (not the bank order).
    std::vector<PresetBank> banksLoaded;

    // Every preset of the banks in bank order.
    virtual std::vector<InstrumentPreset> allPresets() const;
    virtual std::shared_ptr<AutomaticPresetCollection> allCollection() const;
    // By lower-cased name, equal names keeping their order.
    virtual std::shared_ptr<AutomaticPresetCollection> alphabeticalCollection() const;
    // The loaded "Favorites" bank, or a new empty one (not stored).
    virtual PresetBank favoritesBank() const;
    // "All", "Alphabetical" and the favourites bank.
    virtual std::vector<std::shared_ptr<const PresetCollection>> collections() const;
    // Every bank but the favourites bank, by bank number (stable).
    std::vector<PresetBank> banksInBankOrder() const;

    virtual void loadBanks(const std::set<std::string>& deletedPresetBankIDs);
    // A loaded bank with the same uuid is replaced in memory only; otherwise the bank (numbered
    // with the count of loaded banks when asked, no number past 255) is written and appended.
    virtual void addBank(const PresetBank& bank, bool assignBankNumber);
    // Numbers the banks 0 to n-1 in bank order and writes each; banks past 255 get no number.
    virtual void renumberBanks();
    virtual void removePreset(const InstrumentPreset& preset);
    // The first bank in bank order with this name, or a new unstored one.
    virtual PresetBank bank(const std::string& named) const;
    virtual void updateBankInMemory(const PresetBank& bank);
    virtual std::optional<std::string> renamePreset(const InstrumentPreset& preset, const std::string& to);
    virtual bool updatePreset(const InstrumentPreset& old, const InstrumentPreset& with, bool includeFavorites);
    virtual bool toggleFavorite(const InstrumentPreset& preset);
    virtual PresetBank newBank(const std::string& named, bool withInitPreset) const;
    virtual void deleteBank(const PresetBank& bank);
    // The preset's index in the first bank in bank order that holds it; none past 255.
    virtual std::optional<std::uint8_t> programChangeNumber(const InstrumentPreset& preset) const;
    virtual std::optional<std::uint8_t> bankChangeNumber(const std::string& forPresetUID) const;
    virtual std::string uniquePresetName(const std::string& name) const;
    virtual std::string uniqueBankName(const std::string& name) const;
    // The preset a preset file holds, as stored, or why it holds none (logged). Reads only.
    static std::expected<InstrumentPreset, std::string> readPresetFile(const std::filesystem::path& file);
    // A preset file's preset, with a fresh uid and a unique name, appended to `into`, which is
    // written and stored; or why the file holds no preset (logged; nothing changes then).
    virtual std::expected<InstrumentPreset, std::string> importPreset(const std::filesystem::path& file,
                                                                      const PresetBank& into);
    // The bank of a bank file, added with a unique name, the next number and fresh preset uids.
    // It never replaces a loaded bank: a uuid a loaded bank has already is given up for a
    // fresh one, and `uuidTakenBy` names that bank. Or why the file holds no bank (logged;
    // nothing changes then).
    struct ImportedBank {
        PresetBank bank;
        std::optional<std::string> uuidTakenBy;
    };
    virtual std::expected<ImportedBank, std::string> importBank(const std::filesystem::path& file);

    // The bank rename of the preset browser: writes the bank under its new (unique) name, then
    // removes the old file only when the new one was written, and stores the renamed bank.
    // The new name, or none when the bank could not be written (nothing changes then).
    std::optional<std::string> renameBank(const PresetBank& bank, const std::string& to);

    // --- Factory restore ---
    // Puts every preset of `factoryBanks` back into its bank (matched by uuid) with its factory
    // content, by uid: a factory bank the user deleted returns, a factory preset that is
    // missing returns at its factory place, and one whose name the user changed, one the
    // user moved to another bank and every preset of the user's own stay as they are. Each
    // changed bank is written; true only when every write succeeded.
    bool restoreFactoryPresets(const std::vector<PresetBank>& factoryBanks);
    // The same with the factory banks of the assets bundle; false when it holds none.
    bool restoreFactoryPresets();

private:
    std::optional<std::uint8_t> numberFor(std::size_t count) const;
    void forgetDeletion(const std::string& uuid);

    std::weak_ptr<PresetManagerDelegate> delegate_;
};
