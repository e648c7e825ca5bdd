/*
 * Keeps the list of loaded banks and their files in step. Loading merges saved and factory banks,
 * drops the deleted ones, makes sure a favourites bank exists and renumbers the rest. Later edits
 * follow one pattern: take a copy of a bank, change it, write it with saveBank, then put it back
 * with updateBankInMemory, which finds the entry by uuid. A preset is known by its uid, which
 * several banks may hold, since favourites are copies. Deleted bank uuids live in the delegate's
 * settings, so that a factory bank the user removed does not return at the next load.
 */
#include "app/presets/PresetsManager.hpp"

#include "app/presets/AppSetting.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/MIDICCDefinition.hpp"
#include "app/presets/PresetJSON.hpp"
#include "app/presets/PresetSorting.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "app/presets/SettingsStore.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/JSONValues.hpp"

#include <algorithm>
#include <cctype>

namespace {

bool holds(const PresetBank& bank, const std::string& uid) {
    return std::any_of(bank.presets.begin(), bank.presets.end(), [&](const auto& p) { return p.uid == uid; });
}


}  // namespace

const std::shared_ptr<PresetsManager>& PresetsManager::shared() {
    // The deleted ids are read at this first call only; later changes to the settings do not
    // reload the banks.
    static const std::shared_ptr<PresetsManager> instance =
        create(SettingsStore::shared().appSettings()->deletedPresetBankIDs);
    return instance;
}

std::shared_ptr<PresetsManager> PresetsManager::create(const std::set<std::string>& deletedPresetBankIDs) {
    // make_shared needs a public constructor; the private Key type keeps outside code from naming
    // its first argument.
    return std::make_shared<PresetsManager>(Key{}, deletedPresetBankIDs);
}

// No delegate is set yet, so forgetDeletion, reached through addBank, returns early during this
// load.
PresetsManager::PresetsManager(Key, const std::set<std::string>& deletedPresetBankIDs) {
    // Not virtual here: the manager's own load runs while it is made.
    PresetsManager::loadBanks(deletedPresetBankIDs);
}

// The result is a copy: changes to it reach the manager only through updateBankInMemory.
std::vector<PresetBank> PresetsManager::banksInBankOrder() const {
    auto banks = banksExcludingFavorites(banksLoaded);
    sortBanksByBankNumber(banks);
    return banks;
}

std::vector<InstrumentPreset> PresetsManager::allPresets() const {
    std::vector<InstrumentPreset> presets;
    // A preset held by two of these banks appears twice; favourite copies do not add to the list,
    // as that bank is left out.
    for (const auto& bank : banksInBankOrder()) presets.insert(presets.end(), bank.presets.begin(), bank.presets.end());
    return presets;
}

std::shared_ptr<AutomaticPresetCollection> PresetsManager::allCollection() const {
    return std::make_shared<AutomaticPresetCollection>("All", allPresets(), 0);
}

std::shared_ptr<AutomaticPresetCollection> PresetsManager::alphabeticalCollection() const {
    auto presets = allPresets();
    sortPresetsByName(presets);
    return std::make_shared<AutomaticPresetCollection>("Alphabetical", std::move(presets), 1);
}

PresetBank PresetsManager::favoritesBank() const {
    for (const auto& bank : banksLoaded) {
        if (bank.name == kFavoritesBankName) return bank;
    }
    return PresetBank(std::nullopt, kFavoritesBankName, {}, std::nullopt, false);
}

// Built anew on each call, so a collection kept by a caller does not follow later changes.
std::vector<std::shared_ptr<const PresetCollection>> PresetsManager::collections() const {
    return {allCollection(), alphabeticalCollection(), std::make_shared<PresetBank>(favoritesBank())};
}

std::optional<std::uint8_t> PresetsManager::numberFor(std::size_t count) const {
    // The number has to fit in eight bits: a count of 255 still gives 255, while 256 gives none
    // and logs the bank as number 257.
    if (count > 255) {
        presetsDiagnostic("no bank number for bank " + std::to_string(count + 1) + ": bank numbers end at 255");
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(count);
}

void PresetsManager::forgetDeletion(const std::string& uuid) {
    const auto owner = delegate();
    if (!owner) return;
    const auto settings = owner->appSettings();
    // Settings are saved only when the uuid was really recorded, which spares a write for each
    // ordinary new bank.
    if (settings && settings->deletedPresetBankIDs.erase(uuid) > 0) owner->updateAndSaveAppSettings();
}

void PresetsManager::loadBanks(const std::set<std::string>& deletedPresetBankIDs) {
    std::optional<std::vector<PresetBank>> saved;
    // Without a container path or a "PresetBanks" entry in it, `saved` stays empty and the factory
    // banks are set up below as on a first start.
    if (const auto home = FileConstants::sharedContainerPath(); home && platform::fileExists(*home, "PresetBanks"))
        saved = loadSavedBanks();
    if (saved) {
        sortSavedBanksForLoading(*saved);
        const auto factory = loadFactoryBanks().value_or(std::vector<PresetBank>{});
        for (const auto& bank : factory) {
            // The name counts as well as the uuid, because a bank's file path is made from its
            // name: two banks with one name would share a file.
            const bool known = std::any_of(saved->begin(), saved->end(), [&](const PresetBank& s) {
                return s.uuid == bank.uuid || s.name == bank.name;
            });
            if (!known) saved->push_back(bank);
        }
        // Has to follow the merge: a deleted factory bank is missing from the saved ones, so the
        // loop above has just added it again.
        std::erase_if(*saved, [&](const PresetBank& bank) { return deletedPresetBankIDs.contains(bank.uuid); });
        banksLoaded = std::move(*saved);
    } else {
        for (const auto& bank : loadFactoryBanks().value_or(std::vector<PresetBank>{})) {
            saveBank(bank);
            // Favourites are not loaded at this point, so the count used as number starts at 0 for
            // the first factory bank.
            addBank(bank, true);
        }
    }
    // When a favourites bank is loaded this puts back the same content; otherwise the new empty
    // one is written and appended. It gets no number, being outside the bank order.
    addBank(favoritesBank(), false);
    renumberBanks();
}

void PresetsManager::addBank(const PresetBank& bank, bool assignBankNumber) {
    const auto loaded =
        std::find_if(banksLoaded.begin(), banksLoaded.end(), [&](const PresetBank& b) { return b.uuid == bank.uuid; });
    if (loaded != banksLoaded.end()) {
        *loaded = bank;
        return;
    }
    PresetBank copy = bank;
    // The count includes the favourites bank once that is loaded: three numbered banks plus
    // favourites give the new bank 4, which places it after 0 to 2.
    if (assignBankNumber) copy.midiBankChangeNumber = numberFor(banksLoaded.size());
    saveBank(copy);
    banksLoaded.push_back(copy);
    forgetDeletion(copy.uuid);
}

// The present numbers decide the order and are then closed up: when 1 is deleted from 0, 1, 2, the
// banks left with 0 and 2 become 0 and 1.
void PresetsManager::renumberBanks() {
    auto ordered = banksInBankOrder();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        ordered[i].midiBankChangeNumber = numberFor(i);
        saveBank(ordered[i]);
        updateBankInMemory(ordered[i]);
    }
}

// Goes through every loaded bank, favourites included, so no copy with this uid stays behind.
void PresetsManager::removePreset(const InstrumentPreset& preset) {
    for (std::size_t i = 0; i < banksLoaded.size(); ++i) {
        if (!holds(banksLoaded[i], preset.uid)) continue;
        PresetBank changed = banksLoaded[i];
        changed.removePreset(preset.uid);
        saveBank(changed);
        updateBankInMemory(changed);
    }
}

PresetBank PresetsManager::bank(const std::string& named) const {
    const auto ordered = banksInBankOrder();
    for (const auto& b : ordered) {
        if (b.name == named) return b;
    }
    // The favourites bank is not searched, so asking for its name also ends here, with a name made
    // unique against it. The caller has to add the bank to keep it.
    return PresetBank(std::nullopt, uniqueBankName(named), {}, numberFor(ordered.size()), true);
}

// Matches by uuid and not by name, which lets a renamed bank replace its old entry. Nothing is
// written here, so callers save the bank themselves; an unknown uuid is logged and the change is
// dropped.
void PresetsManager::updateBankInMemory(const PresetBank& bank) {
    const auto loaded =
        std::find_if(banksLoaded.begin(), banksLoaded.end(), [&](const PresetBank& b) { return b.uuid == bank.uuid; });
    if (loaded == banksLoaded.end()) {
        presetsDiagnostic("couldn't find bank " + bank.name + " " + bank.uuid + " in memory");
        return;
    }
    *loaded = bank;
}

std::optional<std::string> PresetsManager::renamePreset(const InstrumentPreset& preset, const std::string& to) {
    // Chosen once before the loop, so that each bank holding the preset gets the same name; inside
    // the loop the first renamed copy would already count as taken.
    const auto name = uniquePresetName(to);
    bool changed = false;
    // A snapshot decides which banks to visit, while the content to change is fetched afresh from
    // the loaded banks.
    const auto holders = banksLoaded;
    for (const auto& holder : holders) {
        if (!holds(holder, preset.uid)) continue;
        const auto ordered = banksInBankOrder();
        const auto found =
            std::find_if(ordered.begin(), ordered.end(), [&](const PresetBank& b) { return b.uuid == holder.uuid; });
        // The favourites bank is not in the bank order, so a favourite copy is passed over here.
        if (found == ordered.end()) continue;
        PresetBank renamed = *found;
        for (auto& p : renamed.presets) {
            if (p.uid != preset.uid) continue;
            p.name = name;
            break;
        }
        saveBank(renamed);
        updateBankInMemory(renamed);
        changed = true;
    }
    if (!changed) return std::nullopt;
    return name;
}

// Replaces the first preset with the old uid in each bank that holds it. `with` is stored whole,
// uid included, so a different uid there changes the preset's identity. The result tells whether a
// bank was changed, not whether its write succeeded.
bool PresetsManager::updatePreset(const InstrumentPreset& old, const InstrumentPreset& with, bool includeFavorites) {
    const auto holders = banksLoaded;
    bool handled = false;
    const auto favorites = favoritesBank().name;
    for (const auto& holder : holders) {
        if (!holds(holder, old.uid)) continue;
        const auto loaded = std::find_if(banksLoaded.begin(), banksLoaded.end(),
                                         [&](const PresetBank& b) { return b.uuid == holder.uuid; });
        if (loaded == banksLoaded.end()) continue;
        // Leaves the favourite copy as it is; if no other bank holds the preset, the result is
        // false.
        if (!includeFavorites && loaded->name == favorites) continue;
        PresetBank changed = *loaded;
        for (auto& p : changed.presets) {
            if (p.uid != old.uid) continue;
            p = with;
            break;
        }
        saveBank(changed);
        updateBankInMemory(changed);
        handled = true;
    }
    return handled;
}

// Returns the new state: true when the preset has become a favourite, false when it was removed or
// no favourites bank is loaded.
bool PresetsManager::toggleFavorite(const InstrumentPreset& preset) {
    const auto favoritesUUID = favoritesBank().uuid;
    const auto loaded = std::find_if(banksLoaded.begin(), banksLoaded.end(),
                                     [&](const PresetBank& b) { return b.uuid == favoritesUUID; });
    if (loaded == banksLoaded.end()) return false;
    PresetBank favorites = *loaded;
    const bool adding = !holds(favorites, preset.uid);
    if (adding)
        favorites.presets.push_back(preset);
    else
        favorites.removePreset(preset.uid);
    saveBank(favorites);
    updateBankInMemory(favorites);
    return adding;
}

PresetBank PresetsManager::newBank(const std::string& named, bool withInitPreset) const {
    const auto name = uniqueBankName(named);
    std::vector<InstrumentPreset> presets;
    if (withInitPreset) presets.emplace_back(name + " Init Preset");
    // Neither written nor added to the loaded banks. The number is the count of banks without
    // favourites: after 0, 1 and 2 it is 3.
    return PresetBank(std::nullopt, name, std::move(presets), numberFor(banksInBankOrder().size()), true);
}

void PresetsManager::deleteBank(const PresetBank& bank) {
    const auto favoritesUUID = favoritesBank().uuid;
    const auto loaded = std::find_if(banksLoaded.begin(), banksLoaded.end(),
                                     [&](const PresetBank& b) { return b.uuid == favoritesUUID; });
    if (loaded != banksLoaded.end()) {
        // The presets go with their bank, so their favourite copies go too. The list comes from
        // the `bank` passed in, not from the loaded entry.
        for (const auto& preset : bank.presets) loaded->removePreset(preset.uid);
    }
    saveBank(favoritesBank());
    removeBankFile(bankFileRelativePath(bank.name));
    if (const auto owner = delegate()) {
        // Recorded for factory banks above all: loadBanks would otherwise merge the bank back in
        // at the next start.
        if (const auto settings = owner->appSettings()) settings->deletedPresetBankIDs.insert(bank.uuid);
        owner->updateAndSaveAppSettings();
    }
    presetsDiagnostic("Deleting bank " + bank.name + " " + bank.uuid);
    std::erase_if(banksLoaded, [&](const PresetBank& b) { return b.uuid == bank.uuid; });
    // Closes the gap the deleted bank leaves in the numbers and writes the remaining banks.
    renumberBanks();
}

std::optional<std::uint8_t> PresetsManager::programChangeNumber(const InstrumentPreset& preset) const {
    for (const auto& bank : banksInBankOrder()) {
        for (std::size_t i = 0; i < bank.presets.size(); ++i) {
            if (bank.presets[i].uid != preset.uid) continue;
            // Index 255 is the last that fits; the search ends here and does not go on to a later
            // bank holding the same preset.
            if (i > 255) return std::nullopt;
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> PresetsManager::bankChangeNumber(const std::string& forPresetUID) const {
    for (const auto& bank : banksInBankOrder()) {
        // The first bank holding the preset decides, and the result is also none when that bank
        // has no number.
        if (holds(bank, forPresetUID)) return bank.midiBankChangeNumber;
    }
    return std::nullopt;
}

std::string PresetsManager::uniquePresetName(const std::string& name) const {
    std::vector<std::string> names;
    for (const auto& preset : allPresets()) names.push_back(preset.name);
    return uniqueName(name, names);
}

std::string PresetsManager::uniqueBankName(const std::string& name) const {
    // These are the titles of the built-in collections, which are not in the bank order and so
    // have to be reserved by hand.
    std::vector<std::string> names = {"All", "Alphabetical", favoritesBank().name};
    for (const auto& bank : banksInBankOrder()) names.push_back(bank.name);
    return uniqueName(name, names);
}

std::optional<InstrumentPreset> PresetsManager::importPreset(const std::filesystem::path& file, const PresetBank& into) {
    const auto bytes = platform::readWholeFile(file);
    const auto parsed = bytes ? platform::parseJSON(*bytes) : std::nullopt;
    if (!parsed || !parsed->is_object()) {
        presetsDiagnostic("importPreset URL Data failed: " + file.string());
        return std::nullopt;
    }
    auto preset = PresetJSON::read(*parsed, false);
    // Two imports of one file must give two presets; with a shared uid, removing or renaming one
    // would also hit the other.
    preset.uid = VLNewUUIDString();
    preset.name = uniquePresetName(preset.name);
    PresetBank target = into;
    if (!holds(target, preset.uid)) target.presets.push_back(preset);
    saveBank(target);
    updateBankInMemory(target);
    return preset;
}

std::optional<PresetBank> PresetsManager::importBank(const std::filesystem::path& file) {
    const auto bytes = platform::readWholeFile(file);
    auto bank = bytes ? PresetBank::fromData(*bytes) : std::nullopt;
    if (!bank) {
        // Worked out only for the log: the text is parsed again to tell a read failure, bad JSON,
        // a wrong top level and a missing bank apart.
        std::string why;
        if (!bytes) why = bytes.error().localizedDescription();
        else if (const auto parsed = platform::parseJSON(*bytes); !parsed) why = "the text is not JSON";
        else if (!parsed->is_object()) why = "the top level is not an object";
        else why = "it holds no bank";
        presetsDiagnostic("importBank URL Data failed: " + file.string() + ": " + why);
        return std::nullopt;
    }
    bank->name = uniqueBankName(bank->name);
    bank->midiBankChangeNumber = numberFor(banksInBankOrder().size());
    // Presets that kept the file's uids could match presets in loaded banks, and edits by uid
    // would then change both.
    for (auto& preset : bank->presets) preset.uid = VLNewUUIDString();
    std::optional<std::string> replacedName;
    for (const auto& loaded : banksLoaded) {
        if (loaded.uuid == bank->uuid) {
            replacedName = loaded.name;
            break;
        }
    }
    saveBank(*bank);
    addBank(*bank, true);
    // The replaced bank's file would come back as a second bank with this uuid.
    if (replacedName && *replacedName != bank->name) removeBankFile(bankFileRelativePath(*replacedName));
    forgetDeletion(bank->uuid);
    return bank;
}

std::optional<std::string> PresetsManager::renameBank(const PresetBank& bank, const std::string& to) {
    PresetBank renamed = bank;
    renamed.name = uniqueBankName(to);
    if (!saveBank(renamed)) {
        presetsDiagnostic("did not rename bank " + bank.name + ": the bank could not be written as " + renamed.name);
        return std::nullopt;
    }
    // The file path follows the bank name, so the old file would otherwise be loaded later as a
    // second bank with this uuid. It goes only after the new file exists, so a failed write loses
    // nothing.
    removeBankFile(bankFileRelativePath(bank.name));
    updateBankInMemory(renamed);
    presetsDiagnostic("did rename bank " + bank.name + " to " + renamed.name);
    return renamed.name;
}
