/*
 * Checks what the presets screen shows and how presets get loaded: by tapping, stepping, drawing
 * at random or MIDI. Tests that need special banks set them before show() or replace them later,
 * and then trigger a load. The load reports back through a notification that moves the selection
 * and fills in the description, which is why most steps settle before they compare. The remaining
 * tests cover the fox animation, the return to the screen, and the limits on row numbers and
 * banks.
 */
#include "PresetsFixture.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/panels/PresetCell.hpp"
#include "framework/Common/MIDI/VLMIDI.hpp"
#include "support/Waiting.hpp"

#include <set>

namespace {

using Rows = std::vector<std::string>;

} // namespace

TEST_F(PresetsScreen, TheBanksTableListsTheFixedCollectionsThenTheBanksByNumberAndTheFirstBankShows) {
    show();
    EXPECT_EQ(rows(screen->banksTableView), (Rows{"All", "Alphabetical", "Favorites", "0: Bank A", "1: Bank B", "2: Bank C"}));
    EXPECT_EQ(screen->visibleCollectionName, "Bank A");
    EXPECT_EQ(rows(screen->presetsTableView), (Rows{"0: A0", "1: A1", "2: A2"}));
    EXPECT_EQ(screen->bankNames(), (Rows{"Bank A", "Bank B", "Bank C"}));
    showNamed("All");
    // In a collection drawn from several banks, a row starts with its bank's number and then the
    // position inside that bank, so "1 ▸ 0: B0" is the first preset of bank 1.
    EXPECT_EQ(rows(screen->presetsTableView),
              (Rows{"0 \u25B8 0: A0", "0 \u25B8 1: A1", "0 \u25B8 2: A2", "1 \u25B8 0: B0", "1 \u25B8 1: B1", "2 \u25B8 0: C0"}));
    showNamed("Favorites");
    EXPECT_EQ(rows(screen->presetsTableView), (Rows{"0: B1"}));
    // Alphabetical orders by lower-cased name across the banks; each row keeps its home's numbers.
    manager->banksLoaded[3].presets.push_back(preset("a00"));
    // "a00" was added second to Bank C, hence "2 ▸ 1". Lower-cased it sorts between "a0" and "a1";
    // with case taken into account it would come last.
    showNamed("Alphabetical");
    EXPECT_EQ(rows(screen->presetsTableView), (Rows{"0 \u25B8 0: A0", "2 \u25B8 1: a00", "0 \u25B8 1: A1", "0 \u25B8 2: A2",
                                                    "1 \u25B8 0: B0", "1 \u25B8 1: B1", "2 \u25B8 0: C0"}));
}

// All and Alphabetical work out their order themselves, so there is nothing to rearrange.
// Favorites has a stored order and counts as a bank here.
TEST_F(PresetsScreen, TheReorderButtonIsEnabledOnlyWhileABankIsVisible) {
    show();
    struct Case {
        const char* collection;
        bool enabled;
        double alpha;
    } cases[] = {{"All", false, 0.333}, {"Alphabetical", false, 0.333}, {"Favorites", true, 1.0}, {"Bank B", true, 1.0}};
    for (const Case& c : cases) {
        showNamed(c.collection);
        auto button = screen->reorderButton.lock();
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.collection;
        EXPECT_NEAR(button->alpha(), c.alpha, 1e-3) << c.collection;
    }
}

TEST_F(PresetsScreen, ATappedRowLoadsItsPresetAndTheSelectionFollowsTheLoad) {
    show();
    tapRow(screen->presetsTableView, 1);
    settle(0.2);
    EXPECT_EQ(current(), "A1");
    EXPECT_NEAR(cutoff(), 0.2, 1e-6);
    EXPECT_EQ(selectedRow(screen->presetsTableView), 1);
    EXPECT_EQ(screen->presetDescriptionField.lock()->text(), "A1 described");
    // The loaded row again: nothing happens.
    conductor->instrument->seq.isRunning = 0;
    const auto before = conductor->currentPreset;
    tapRow(screen->presetsTableView, 1);
    settle(0.2);
    EXPECT_EQ(conductor->oldSeq.isRunning, 0);
    EXPECT_EQ(current(), "A1");
    // A bank row shows its bank.
    tapRow(screen->banksTableView, 4);
    // Row 4 less the three fixed rows is bank 1, which is Bank B.
    EXPECT_EQ(screen->visibleCollectionName, "Bank B");
    EXPECT_EQ(rows(screen->presetsTableView), (Rows{"0: B0", "1: B1"}));
}

TEST_F(PresetsScreen, NextAndPreviousStepThroughTheVisibleCollectionWithWrapAround) {
    show();
    struct Case {
        const char* from;
        bool next;
        const char* expected;
    } cases[] = {
        {"A0", true, "A1"}, {"A2", true, "A0"}, {"A0", false, "A2"},
        // A current preset outside the collection: next gives the first, previous the last.
        {"C0", true, "A0"}, {"C0", false, "A2"},
    };
    for (const Case& c : cases) {
        load(c.from);
        // Loading can switch the screen to the preset's own bank. Without this line the C0 cases
        // might step through Bank C instead of Bank A.
        showNamed("Bank A");
        c.next ? screen->nextPreset() : screen->previousPreset();
        settle(0.2);
        EXPECT_EQ(current(), c.expected) << c.from << (c.next ? " next" : " previous");
    }
}

TEST_F(PresetsScreen, WithoutAVisibleCollectionNothingLoads) {
    // The banks are cleared before show(), so the screen never gets a collection to fall back on.
    manager->banksLoaded.clear();
    show();
    EXPECT_FALSE(screen->visibleCollectionName);
    screen->loadNextPreset();
    screen->loadPreviousPreset();
    screen->loadPreset(0);
    screen->loadRandomPreset();
    settle(0.2);
    EXPECT_EQ(current(), "none");
    EXPECT_FALSE(screen->pickRandomPreset());
}

// The banks hold 3 + 2 + 1 = 6 presets, and six draws must give six different names. Drawing B1 a
// second time through Favorites would leave only five in the set.
TEST_F(PresetsScreen, RandomPicksNeverRepeatBeforeEveryPresetCameUpAndShowTheirBank) {
    show();
    std::set<std::string> picked;
    for (int i = 0; i < 6; ++i) {
        screen->loadRandomPreset();
        settle(0.2);
        picked.insert(current());
        EXPECT_EQ(screen->visibleCollectionName, manager->bankChangeNumber(conductor->currentPreset->uid) == 0   ? "Bank A"
                                                 : manager->bankChangeNumber(conductor->currentPreset->uid) == 1 ? "Bank B"
                                                                                                                 : "Bank C");
    }
    EXPECT_EQ(picked.size(), 6u);
}

TEST_F(PresetsScreen, TheRandomDrawEndsWhenOnlyTheCurrentPresetIsLeft) {
    manager->banksLoaded = {bank("Bank A", 0, {"A0", "A1"})};
    show();
    load("A0");
    // A1 is in the history and A0 is current, so no candidate is left. The history is then cleared
    // and A1 becomes available again.
    screen->randomPresetHistory = {*find("A1")};
    // Not in the history and not current: nothing. The history starts again without the current one.
    EXPECT_EQ(screen->pickRandomPreset()->name, "A1");
    manager->banksLoaded = {bank("Bank A", 0, {"A0"})};
    // A0 is now the only preset and also the current one. The draw has to return it instead of
    // searching on for another.
    EXPECT_EQ(screen->pickRandomPreset()->name, "A0");
}

TEST_F(PresetsScreen, APresetLoadedOfAnotherInstrumentOrWithoutAPresetChangesNothing) {
    show();
    load("A0");
    auto field = screen->presetDescriptionField.lock();
    // This text serves as a marker: if the screen reacted to either notification, the description
    // of a preset would replace it.
    field->setText("kept");
    const auto center = LocalNotificationCenter::shared().center();
    // The first notification carries a real preset but a foreign sender; the second has the right
    // sender but a string where the preset belongs.
    center->post(NotificationName::presetLoaded, std::any(std::string("another")), {{"preset", *find("A2")}});
    center->post(NotificationName::presetLoaded, std::any(conductor->instrument->uid), {{"preset", std::string("bad")}});
    settle();
    EXPECT_EQ(field->text(), "kept");
    EXPECT_EQ(selectedRow(screen->presetsTableView), 0);
}

TEST_F(PresetsScreen, OnEveryAppearanceTheCurrentPresetsBankBecomesVisible) {
    show();
    load("B1");
    // Moves away from Bank B first, so only the new appearance can bring it back.
    showNamed("All");
    screen->viewWillDisappear(false);
    screen->viewDidDisappear(false);
    screen->viewWillAppear(false);
    settle();
    EXPECT_EQ(screen->visibleCollectionName, "Bank B");
    EXPECT_EQ(selectedRow(screen->presetsTableView), 1);
}

// The low half of a status byte is the channel counted from 0, so 0xC2 and 0xB2 match
// midiChannelIn 2. 0xC is a program change and 0xB a control change, where controller 0 carries
// the high byte of the bank select.
TEST_F(PresetsScreen, ProgramChangeAndBankSelectArriveOnTheInProcessBusAndFollowTheChannel) {
    show();
    auto source = VLMIDI::create();
    source->createVirtualOutputPort(7301, std::string("Preset Browser Source"));
    conductor->midi->openInput("Preset Browser Source");
    // In omni mode the channel would not matter, and the first message below could load a preset.
    conductor->omniMode = false;
    conductor->midiChannelIn = 2;
    auto send = [&](std::vector<std::uint8_t> bytes) { source->sendMessage(bytes); };
    // Messages arrive at some later time, so this polls and settles briefly on each try instead of
    // relying on one fixed wait.
    auto arrives = [&](const std::string& name) {
        return testkit::waitUntil([&] {
            settle(0.05);
            return current() == name;
        });
    };
    send({0xC0, 1});  // another channel: ignored
    send({0xB2, 32, 1}); // the bank-select low byte: ignored
    send({0xB2, 0, 1});  // Bank B
    // The bank select alone loads nothing; this program change picks position 1 in Bank B.
    send({0xC2, 1});
    ASSERT_TRUE(arrives("B1"));
    EXPECT_EQ(screen->visibleCollectionName, "Bank B");
    // Bank B has only positions 0 and 1, and the highest bank is 2. These two are not waited for;
    // the valid pair after them must still lead to C0.
    send({0xC2, 5}); // past the bank's presets: ignored
    send({0xB2, 0, 3}); // past the banks: ignored
    send({0xB2, 0, 2});
    send({0xC2, 0});
    ASSERT_TRUE(arrives("C0"));
    EXPECT_EQ(screen->visibleCollectionName, "Bank C");
    EXPECT_NEAR(cutoff(), 0.6, 1e-6);
    source->destroyVirtualOutputPort();
}

TEST_F(PresetsScreen, TheFoxRunsWithTheLevelWhileAKeyIsHeldAndStaysHiddenWithoutTheHeroAnimation) {
    show();
    ASSERT_TRUE(screen->animationTimer);
    EXPECT_EQ(screen->stopImage.lock()->alpha(), 0);
    // At rest the walking fox is faintly visible. Holding a key hides it, and the running fox then
    // follows the output level.
    EXPECT_NEAR(screen->walkImage.lock()->alpha(), 0.05, 1e-6);
    EXPECT_EQ(screen->runImage.lock()->alpha(), 0);
    conductor->playKeyboardNote(60, 100, 0, 0);
    settle(0.1);
    EXPECT_EQ(screen->walkImage.lock()->alpha(), 0);
    EXPECT_EQ(screen->runImage.lock()->alpha(), 0);  // silent output
    // Starting again (a return to the foreground) leaves one timer.
    auto first = screen->animationTimer;
    screen->startVUMeterTimer();
    // The old timer must be stopped when it is replaced, or both would go on driving the images.
    EXPECT_FALSE(first->isValid());
    screen->viewWillDisappear(false);
    EXPECT_FALSE(screen->animationTimer);
    conductor->isHeroAnimation = false;
    // The screen appears again with the animation switched off: no timer may start, and all three
    // images must be fully transparent.
    screen->viewDidAppear(false);
    EXPECT_FALSE(screen->animationTimer);
    for (const auto& fox : {screen->runImage, screen->walkImage, screen->stopImage}) EXPECT_EQ(fox.lock()->alpha(), 0);
}

TEST_F(PresetsScreen, RowsFrom256OnShowNoProgramNumberAndBanksPast256AreRefused) {
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) many.push_back("P" + std::to_string(i));
    // This replaces every loaded bank, so "Big" is the only one and its 300 presets go past the
    // last numbered row.
    manager->banksLoaded = {bank("Big", 0, many)};
    show();
    auto table = screen->presetsTableView.lock();
    auto text = [&](int row) {
        auto cell = std::dynamic_pointer_cast<PresetCell>(screen->cellForRowAt(*table, IndexPath::forRow(row)));
        return cell->presetNameLabel.lock()->text();
    };
    EXPECT_EQ(text(255), "255: P255");
    EXPECT_EQ(text(256), "P256");
    // Together with "Big" this makes 256 banks, numbered 0 to 255, so the next one must be
    // refused.
    for (int i = 1; i < 256; ++i) manager->banksLoaded.push_back(bank("Bank " + std::to_string(i), i, {}));
    const auto count = manager->banksLoaded.size();
    testing::internal::CaptureStdout();
    screen->addNewBank();
    const auto log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager->banksLoaded.size(), count);
    EXPECT_NE(log.find("cannot add a bank"), std::string::npos) << log;
}
