/*
 * Follows a preset from the save dialog's result, didFinishEditing, into the preset banks, the
 * saved bank file and the preset-loaded announcement. Each case stores a bank, makes some preset
 * the conductor's current one, and then saves under a chosen name and target. An overwrite goes
 * back to the bank that holds the preset, and a preset that no bank holds is added to the target
 * as a copy.
 */
#include "RootScreenFixture.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/presets/BankFiles.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/uikit/UILabel.hpp"

#include <algorithm>

using namespace rootscreen_test;

namespace {

// A user bank of one preset, stored and loaded.
PresetBank storeBank(PresetsManager& presets, const std::string& name, const InstrumentPreset& preset) {
    // The unique name may differ from the one asked for, so callers must use the returned bank's
    // name.
    PresetBank bank(std::nullopt, presets.uniqueBankName(name), {preset}, std::nullopt, true);
    presets.addBank(bank, true);
    return presets.bank(bank.name);
}

bool holds(const PresetBank& bank, const std::string& name) {
    return std::any_of(bank.presets.begin(), bank.presets.end(), [&](const InstrumentPreset& p) { return p.name == name; });
}

// Listens from construction to destruction and records just the announcements posted without an
// object. The callback captures this, so an instance must stay where it was made.
struct Announcements {
    std::vector<std::string> names;
    NotificationCenter::ObserverToken token = LocalNotificationCenter::shared().center()->addObserver(
        NotificationName::presetLoaded, [this](const Notification& n) {
            if (const auto* preset = n.userInfoValue<InstrumentPreset>(NotificationUserInfoKey::preset))
                if (!n.object.has_value()) names.push_back(preset->name);
        });
    ~Announcements() { LocalNotificationCenter::shared().center()->removeObserver(token); }
};

} // namespace

TEST_F(RootScreenTest, SavingAnOverwriteIntoACollectionKeepsThePresetInItsOwnBankAndAnnouncesIt) {
    open();
    auto owner = screen->conductor();
    auto& presets = *screen->presetsList;
    InstrumentPreset original("Overwrite Me");
    const auto home = storeBank(presets, "Saving Bank", original);
    owner->currentPreset = original;
    Announcements announced;

    // "All" names a collection and not a bank, so the preset's own bank has to be found instead.
    screen->didFinishEditing("Overwritten", false, "All", 2, false);
    settle(0.2);
    const auto stored = presets.bank(home.name);
    EXPECT_TRUE(holds(stored, "Overwritten")) << "the preset is stored in its own bank, not dropped";
    EXPECT_FALSE(holds(stored, "Overwrite Me"));
    const auto saved = loadSavedBanks();
    ASSERT_TRUE(saved);
    // Matched by uuid, which identifies the bank independently of its name.
    const auto onDisk = std::find_if(saved->begin(), saved->end(), [&](const PresetBank& b) { return b.uuid == stored.uuid; });
    ASSERT_NE(onDisk, saved->end());
    EXPECT_TRUE(holds(*onDisk, "Overwritten")) << "the bank file holds the overwrite";
    EXPECT_EQ(owner->currentPreset->name, "Overwritten");
    EXPECT_EQ(announced.names, std::vector<std::string>{"Overwritten"});
    EXPECT_EQ(screen->displayLabel.lock()->text(), "Overwritten");
    EXPECT_NE(screen->appSettings()->currentPresetUID, owner->currentPreset->uid)
        << "the root screen's own handler ignores the announcement without object";
}

TEST_F(RootScreenTest, SavingAPresetNoBankHoldsStoresItAsANewCopy) {
    open();
    auto owner = screen->conductor();
    auto& presets = *screen->presetsList;
    const auto target = storeBank(presets, "Copy Target", InstrumentPreset("Somebody"));
    owner->currentPreset = InstrumentPreset("Loose Preset");
    Announcements announced;

    screen->didFinishEditing("Loose Preset", false, target.name, 1, false);
    settle(0.2);
    // Looks for the current preset's name, since storing a copy may have renamed it.
    EXPECT_TRUE(holds(presets.bank(target.name), owner->currentPreset->name));
    EXPECT_EQ(announced.names.size(), 1u);

    // A new copy under the current name gets a unique name; under another name keeps it.
    screen->didFinishEditing(owner->currentPreset->name, false, target.name, 1, true);
    EXPECT_NE(owner->currentPreset->name, "Loose Preset");
    // The target already holds a "Somebody", yet the copy keeps that name: it differs from the
    // current preset's name, and that is what decides.
    screen->didFinishEditing("Somebody", false, target.name, 1, true);
    EXPECT_EQ(owner->currentPreset->name, "Somebody");
}
