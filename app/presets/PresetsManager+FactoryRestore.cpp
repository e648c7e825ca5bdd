/*
 * Brings the loaded banks and their files back to the factory presets while keeping what the user
 * renamed, moved or added. One pass over the factory banks lets restoreInto change a copy of each
 * bank, saves that copy, and takes it into memory only after a successful write. The uids put back
 * are collected on the way. A second pass uses them to refresh the copies in the favourites bank,
 * so it has to come last.
 */
#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "app/presets/PresetsManager.hpp"

#include <algorithm>

namespace {

std::vector<InstrumentPreset>::iterator findUID(std::vector<InstrumentPreset>& presets, const std::string& uid) {
    return std::find_if(presets.begin(), presets.end(), [&](const InstrumentPreset& p) { return p.uid == uid; });
}

// True when a bank other than `bankUUID` (the favourites bank aside) holds `uid`.
bool heldElsewhere(const std::vector<PresetBank>& banks, const std::string& bankUUID, const std::string& uid) {
    // A preset the user moved to another bank must not come back here as a duplicate. The
    // favourites bank holds copies, so a preset found only there still counts as missing.
    return std::any_of(banks.begin(), banks.end(), [&](const PresetBank& bank) {
        if (bank.uuid == bankUUID || bank.name == kFavoritesBankName) return false;
        return std::any_of(bank.presets.begin(), bank.presets.end(), [&](const auto& p) { return p.uid == uid; });
    });
}

// Puts the factory presets into `bank`, adding each uid it puts back to `restored`; true when
// anything changed. A preset with a factory uid keeps the user's version when its name
// differs from the factory name.
bool restoreInto(PresetBank& bank, const PresetBank& factory, const std::vector<PresetBank>& loaded,
                 std::vector<std::string>& restored) {
    const auto before = restored.size();
    for (std::size_t index = 0; index < factory.presets.size(); ++index) {
        const auto& original = factory.presets[index];
        const auto held = findUID(bank.presets, original.uid);
        if (held == bank.presets.end()) {
            if (heldElsewhere(loaded, bank.uuid, original.uid)) continue;
            // The factory index is the target place, capped at the end of the bank. With factory
            // A, B, C and a bank holding only C, A goes to 0 and B to 1, giving A, B, C; in an
            // empty bank each one is appended.
            const auto at = std::min(index, bank.presets.size());
            bank.presets.insert(bank.presets.begin() + static_cast<std::ptrdiff_t>(at), original);
            restored.push_back(original.uid);
            continue;
        }
        if (held->name != original.name) continue;
        *held = original;
        // Content is not compared, so a preset that already equals the factory one is also
        // reported as restored and its bank is written.
        restored.push_back(original.uid);
    }
    return restored.size() > before;
}

} // namespace

bool PresetsManager::restoreFactoryPresets() {
    const auto factory = loadFactoryBanks();
    if (!factory || factory->empty()) {
        presetsDiagnostic("restore factory presets: the assets bundle holds no factory banks");
        return false;
    }
    return restoreFactoryPresets(*factory);
}

bool PresetsManager::restoreFactoryPresets(const std::vector<PresetBank>& factoryBanks) {
    bool allWritten = true;
    std::vector<std::string> restoredUIDs;
    for (const auto& factory : factoryBanks) {
        const auto loaded = std::find_if(banksLoaded.begin(), banksLoaded.end(),
                                         [&](const PresetBank& b) { return b.uuid == factory.uuid; });
        if (loaded == banksLoaded.end()) {
            // A deleted factory bank returns whole, numbered with the count of loaded banks as
            // `addBank` numbers a new one.
            PresetBank returned = factory;
            returned.midiBankChangeNumber = numberFor(banksLoaded.size());
            // Starting empty sends each preset through restoreInto, which leaves out those now
            // held by another bank.
            returned.presets.clear();
            std::vector<std::string> added;
            restoreInto(returned, factory, banksLoaded, added);
            if (!saveBank(returned)) {
                allWritten = false;
                continue;
            }
            banksLoaded.push_back(returned);
            // Without this the next loadBanks would drop the bank again as deleted.
            forgetDeletion(returned.uuid);
            restoredUIDs.insert(restoredUIDs.end(), added.begin(), added.end());
            continue;
        }
        PresetBank changed = *loaded;
        std::vector<std::string> restored;
        if (!restoreInto(changed, factory, banksLoaded, restored)) continue;
        if (!saveBank(changed)) {
            // The loaded bank stays as it was and its uids are not passed on to the favourites;
            // the remaining banks are still tried.
            allWritten = false;
            continue;
        }
        updateBankInMemory(changed);
        restoredUIDs.insert(restoredUIDs.end(), restored.begin(), restored.end());
    }
    // A favourite copy of a restored preset shows the factory content too.
    const auto favorites = std::find_if(banksLoaded.begin(), banksLoaded.end(),
                                        [](const PresetBank& b) { return b.name == kFavoritesBankName; });
    if (favorites == banksLoaded.end()) return allWritten;
    PresetBank marked = *favorites;
    bool favoritesChanged = false;
    for (const auto& factory : factoryBanks) {
        for (const auto& original : factory.presets) {
            // A preset the user renamed in its bank was not restored, so its favourite copy is
            // left alone too.
            if (std::find(restoredUIDs.begin(), restoredUIDs.end(), original.uid) == restoredUIDs.end()) continue;
            const auto copy = findUID(marked.presets, original.uid);
            if (copy == marked.presets.end() || copy->name != original.name) continue;
            *copy = original;
            favoritesChanged = true;
        }
    }
    if (!favoritesChanged) return allWritten;
    if (!saveBank(marked)) return false;
    updateBankInMemory(marked);
    return allWritten;
}
