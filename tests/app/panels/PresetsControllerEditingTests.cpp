/*
 * Covers the actions of the presets screen that change stored data: deleting, moving, adding,
 * duplicating, importing, renaming, describing and sharing. A test calls the screen's method as
 * the interface would, lets it settle where needed, and then reads the bank files back with
 * namesIn and bankOnDisk, so it checks what was saved and not only what is shown. Table rows are
 * compared separately. Refused actions are recognised by their log line or their alert, together
 * with data that stayed as it was.
 */
#include "PresetsFixture.hpp"

#include "app/PopUpControllers/PresetEditPopOver.hpp"
#include "app/PopUpControllers/PresetSavePopOver.hpp"
#include "app/panels/PresetCell.hpp"
#include "app/panels/PresetCollectionCell.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIActivityViewController.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UITextEditing.hpp"

#include <fstream>

namespace {

using Rows = std::vector<std::string>;
namespace fs = std::filesystem;

// Returns only what is printed while work runs; output from work that is merely scheduled comes
// too late. GoogleTest allows one capture of stdout at a time, so calls must not be nested.
std::string captured(const std::function<void()>& work) {
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

} // namespace

// Favorites holds a second entry of B1, a preset that lives in Bank B. Deleting it from Favorites
// must remove it from both files.
TEST_F(PresetsScreen, DeletingInFavoritesDeletesEverywhereAndDeletingTheVisibleBankEmptiesTheTable) {
    show();
    showNamed("Favorites");
    auto presets = screen->presetsTableView.lock();
    screen->commitEditingStyle(*presets, UITableViewCell::EditingStyle::deleteStyle, IndexPath::forRow(0));
    EXPECT_EQ(namesIn("Bank B"), (Rows{"B0"}));
    EXPECT_EQ(namesIn("Favorites"), Rows{});
    // A stale row and another editing style do nothing.
    showNamed("Bank A");
    screen->commitEditingStyle(*presets, UITableViewCell::EditingStyle::deleteStyle, IndexPath::forRow(7));
    screen->commitEditingStyle(*presets, UITableViewCell::EditingStyle::insert, IndexPath::forRow(0));
    EXPECT_EQ(namesIn("Bank A"), (Rows{"A0", "A1", "A2"}));
    auto banks = screen->banksTableView.lock();
    // Rows 0 to 2 are All, Alphabetical and Favorites, which cannot be deleted. Row 3 is the first
    // bank, here Bank A.
    EXPECT_FALSE(screen->canEditRowAt(*banks, IndexPath::forRow(2)));
    EXPECT_TRUE(screen->canEditRowAt(*banks, IndexPath::forRow(3)));
    screen->commitEditingStyle(*banks, UITableViewCell::EditingStyle::deleteStyle, IndexPath::forRow(3));
    settle();
    // The remaining banks close the gap: Bank B moves from number 1 to 0 and Bank C from 2 to 1.
    // No other bank takes the place of the deleted one, so the presets table is empty.
    EXPECT_EQ(rows(screen->banksTableView), (Rows{"All", "Alphabetical", "Favorites", "0: Bank B", "1: Bank C"}));
    EXPECT_EQ(rows(screen->presetsTableView), Rows{});
    EXPECT_FALSE(fs::exists(fs::path(*FileConstants::sharedContainerPath()) / bankFileRelativePath("Bank A")));
}

TEST_F(PresetsScreen, MovingAPresetPersistsInABankButNotInAllAndMovingABankRenumbersEveryBank) {
    show();
    auto presets = screen->presetsTableView.lock();
    // Taking the last row to the top turns A0, A1, A2 into A2, A0, A1.
    screen->moveRowAt(*presets, IndexPath::forRow(2), IndexPath::forRow(0));
    EXPECT_EQ(namesIn("Bank A"), (Rows{"A2", "A0", "A1"}));
    showNamed("All");
    // All only gathers the presets of the banks and has no order of its own to store, so Bank A's
    // file must stay as the first move left it.
    screen->moveRowAt(*presets, IndexPath::forRow(0), IndexPath::forRow(5));
    EXPECT_EQ(namesIn("Bank A"), (Rows{"A2", "A0", "A1"}));
    auto banks = screen->banksTableView.lock();
    // Three fixed rows come before the banks, so row 5 is bank 2 and row 1 becomes -2. A target
    // above the first bank counts as position 0, which puts Bank C in front.
    const auto log = captured([&] { screen->moveRowAt(*banks, IndexPath::forRow(5), IndexPath::forRow(1)); });
    EXPECT_NE(log.find("move bank from 2 to -2"), std::string::npos) << log;
    settle();
    EXPECT_EQ(rows(screen->banksTableView), (Rows{"All", "Alphabetical", "Favorites", "0: Bank C", "1: Bank A", "2: Bank B"}));
    EXPECT_EQ(bankOnDisk("Bank B").midiBankChangeNumber, 2);
    // Favorites takes no part in the numbering, so it has no number even after every bank was
    // renumbered.
    EXPECT_FALSE(bankOnDisk("Favorites").midiBankChangeNumber);
    // One past the banks without Favorites is refused and stores nothing.
    const auto refused = captured([&] { screen->moveBank(6, 3); });
    // Rows 6 and 3 become banks 3 and 0 once the three fixed rows are taken off; with three banks
    // the highest valid source is 2.
    EXPECT_NE(refused.find("cannot move 3 to 0... have 3 items"), std::string::npos) << refused;
    EXPECT_EQ(bankOnDisk("Bank C").midiBankChangeNumber, 0);
}

TEST_F(PresetsScreen, NewPresetsAndBanksGetNumberedNamesAndShowTheirBank) {
    show();
    showNamed("All");
    // All is not a bank that could take the preset, so the first call creates "User Bank". The
    // second finds that bank and also finds the name "Init Preset" taken.
    screen->addNewPreset();
    screen->addNewPreset();
    settle(0.2);
    EXPECT_EQ(screen->visibleCollectionName, "User Bank");
    EXPECT_EQ(namesIn("User Bank"), (Rows{"Init Preset", "Init Preset 1"}));
    // The new number equals the count of the four banks loaded before, Favorites included; it does
    // not follow on from Bank C's 2.
    EXPECT_EQ(bankOnDisk("User Bank").midiBankChangeNumber, 4);
    screen->addNewBank();
    EXPECT_EQ(screen->visibleCollectionName, "User Bank 1");
    // A new bank does not start empty: it gets one preset, named after the bank.
    EXPECT_EQ(namesIn("User Bank 1"), (Rows{"User Bank 1 Init Preset"}));
    // A duplicate goes to "User Bank" whatever bank shows, counting on from the name's number.
    load("A1");
    showNamed("Bank C");
    screen->duplicatePresetToUserBank();
    settle(0.2);
    EXPECT_EQ(namesIn("User Bank").back(), "A1 1");
    EXPECT_EQ(current(), "A1 1");
    // 0.2 is A1's cutoff, so the duplicate carries the sound and not just the name.
    EXPECT_NEAR(cutoff(), 0.2, 1e-6);
}

// The same file is imported twice. Bank B already has a "B0", so the presets become "B0 1" and "B0
// 2", and both land in one "Import Bank".
TEST_F(PresetsScreen, ImportedPresetsGoToAnImportBankThatJoinsTheLoadedBanksOnceAndBadFilesChangeNothing) {
    show();
    showNamed("Favorites");
    const fs::path file = home->root() / "Shared Pad.pixtorn.preset.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the import reads it.
    std::ofstream(file) << preset("B0").jsonText();
    screen->importSharedFile(file);
    screen->importSharedFile(file);
    settle(0.2);
    EXPECT_EQ(namesIn("Import Bank"), (Rows{"B0 1", "B0 2"}));
    // 0.4 is the cutoff of the B0 written to the file, so the imported preset was also loaded.
    EXPECT_NEAR(cutoff(), 0.4, 1e-6);
    const auto before = manager->banksLoaded.size();
    const fs::path broken = home->root() / "Broken.pixtorn.bank.json";
    std::ofstream(broken) << "{ not json";
    const auto log = captured([&] {
        screen->importSharedFile(broken);
        screen->importSharedFile(home->root() / "notes.txt");
    });
    EXPECT_NE(log.find("deboog: importBank URL Data failed: "), std::string::npos) << log;
    EXPECT_EQ(manager->banksLoaded.size(), before);
}

// Each case fails at a different stage, and the alert must name both the file and the reason. The
// text in why is searched for as a part of the message, so it need not be the whole of it.
TEST_F(PresetsScreen, ARefusedImportSaysWhyOnScreenAndLoadsNothing) {
    show();
    showNamed("Favorites");
    struct Case {
        const char* file;
        const char* text;
        const char* why;
    } cases[] = {
        // The parser stops after the ten characters, where a value should follow.
        {"Broken.pixtorn.bank.json", "{ \"name\": ", "the text is not JSON: parse error at line 1, column 11: "
                                                  "syntax error while parsing value - unexpected end of input"},
        {"Cut.pixtorn.preset.json", "{\"name\": \"Pad\", \"seq", "missing closing quote"},
        {"List.pixtorn.preset.json", "[1]", "the top level is a JSON array, not an object"},
        {"Empty.pixtorn.preset.json", "", "the file is empty"},
        {"notes.txt", "{}", "only files whose names end in \"pixtorn.bank.json\" or \"pixtorn.preset.json\""},
    };
    const auto before = rows(screen->banksTableView);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = home->root() / c.file;
        // Binary mode keeps the bytes exactly as listed, which the column in the first message
        // depends on.
        std::ofstream(file, std::ios::binary) << c.text;
        screen->importSharedFile(file);
        settle();
        auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
        ASSERT_TRUE(alert) << "nothing on screen";
        EXPECT_EQ(alert->title(), "Import Failed");
        const std::string message = alert->message().value_or("");
        EXPECT_NE(message.find(std::string("\"") + c.file + "\" was not imported: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        // The alert has to be gone before the next file, otherwise the next case could find this
        // one still presented.
        alert->choose(0);
        settle();
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_EQ(rows(screen->banksTableView), before);
        EXPECT_FALSE(fs::exists(fs::path(*FileConstants::sharedContainerPath()) / bankFileRelativePath("Import Bank")))
            << "no empty import bank is left behind";
    }
}

// A bank whose file matches a loaded one is added under a new name and never merged. Both the
// original and the addition are then read from disk to show that neither lost presets.
TEST_F(PresetsScreen, ABankFileOfALoadedBankComesInBesideItAndTheScreenSaysSo) {
    show();
    const fs::path file = home->root() / "Bank B.pixtorn.bank.json";
    std::ofstream(file) << manager->bank("Bank B").jsonText();
    screen->importSharedFile(file);
    settle();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Bank Imported");
    EXPECT_EQ(alert->message(), "The bank in \"Bank B.pixtorn.bank.json\" is the loaded bank \"Bank B\" or a copy of it. "
                                "It was added beside it as \"Bank B 1\"; nothing was replaced.");
    alert->choose(0);
    settle();
    EXPECT_EQ(screen->visibleCollectionName, "Bank B 1");
    EXPECT_EQ(namesIn("Bank B"), (Rows{"B0", "B1"}));
    EXPECT_EQ(namesIn("Bank B 1"), (Rows{"B0", "B1"}));
    // The file was written from Bank B, so the added bank must be given a uuid of its own.
    EXPECT_NE(bankOnDisk("Bank B").uuid, bankOnDisk("Bank B 1").uuid);
}

// The cases build on each other, since each one starts from the name the last one stored. In the
// second, "Warm Pad" is already the preset's own name, so it counts as taken and becomes "Warm Pad
// 1". An empty name is replaced by "Unnamed".
TEST_F(PresetsScreen, TheEditPopOverRenamesTheCurrentPresetInItsBankFileAndAnUnchangedNameGetsANumber) {
    show();
    load("A1");
    struct Case {
        std::string typed;
        const char* stored;
    } cases[] = {{"Warm Pad", "Warm Pad"}, {"Warm Pad", "Warm Pad 1"}, {"", "Unnamed"}, {"../x", "../x"}};
    for (const Case& c : cases) {
        auto pop = UIStoryboard::named("PresetsPanel")->instantiateViewController<PresetEditPopOver>("PresetEditPopOver");
        pop->delegate = screen;
        pop->isEditingPreset = true;
        pop->presetName = current();
        pop->loadViewIfNeeded();
        pop->nameTextField.lock()->setText(c.typed);
        pop->save();
        settle();
        // Index 1 is where A1 was: a rename keeps the preset's place in the bank.
        EXPECT_EQ(namesIn("Bank A")[1], c.stored) << c.typed;
        EXPECT_EQ(current(), c.stored) << c.typed;
    }
    // A typed path stays a name inside the folder.
    for (const auto& entry : fs::directory_iterator(home->root()))
        EXPECT_NE(entry.path().filename(), "x.pixtorn.bank.json");
}

TEST_F(PresetsScreen, TheScreensSaveDelegateWithoutAPresetOnlyLogs) {
    show();
    // No load() came before, so there is no current preset to save; the log line tells this apart
    // from a missing conductor.
    const auto log = captured([&] { screen->didFinishEditing("Name", true, "User Bank", 0, true); });
    EXPECT_NE(log.find("deboog: didFinishEditing fail - conductor isNil: false currentPreset isNil: true"), std::string::npos)
        << log;
}

TEST_F(PresetsScreen, ARenamedVisibleBankStaysVisibleAndKeepsItsPresets) {
    show();
    // The first bank in order is Bank A. "Bank B" is taken, so it ends up as "Bank B 1".
    screen->renameBank(*manager->banksInBankOrder().begin(), "Bank B");
    settle();
    EXPECT_EQ(screen->visibleCollectionName, "Bank B 1");
    EXPECT_EQ(rows(screen->presetsTableView), (Rows{"0: A0", "1: A1", "2: A2"}));
    // With no current preset, next means the first of the visible collection. Getting A0 shows
    // that the renamed bank can still be found.
    screen->loadNextPreset();
    settle(0.2);
    EXPECT_EQ(current(), "A0");
}

// Goes through the edit twice: cancelling puts the stored text back, while Done writes the new
// text to the preset and to its bank file.
TEST_F(PresetsScreen, DescriptionEditingSwapsTheButtonsAndDoneStoresTheTextExceptInFavorites) {
    show();
    load("B1");
    auto field = screen->presetDescriptionField.lock();
    EXPECT_EQ(field->text(), "B1 described");
    field->becomeFirstResponder();
    EXPECT_TRUE(screen->newPresetButton.lock()->isHidden());
    EXPECT_FALSE(screen->doneEditingButton.lock()->isHidden());
    field->setText("");
    // insertText goes in as an edit in progress, which cancelling must throw away.
    field->insertText("Bright");
    screen->cancelDescriptionEdit();
    EXPECT_EQ(field->text(), "B1 described");
    EXPECT_FALSE(screen->newPresetButton.lock()->isHidden());
    field->becomeFirstResponder();
    field->setText("Bright");
    screen->tapDone();
    EXPECT_EQ(conductor->currentPreset->infoText, "Bright");
    EXPECT_EQ(bankOnDisk("Bank B").presets[1].infoText, "Bright");
    // Favorites holds its own copy of B1, and that copy keeps the old description.
    EXPECT_EQ(bankOnDisk("Favorites").presets[0].infoText, "B1 described");
}

TEST_F(PresetsScreen, SharingABankOffersACopyWithAnotherUuidAndRemovesTheFileWhenTheSheetCloses) {
    show();
    screen->shareBankPressed();
    settle();
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(screen->presentedViewController());
    ASSERT_TRUE(sheet);
    // The path is copied out while the sheet is open, so it can be checked again after the sheet
    // has closed.
    const fs::path shared = sheet->activityItems().front();
    std::string why;
    // An unreadable file is decoded as empty text, so it fails at the assertion below with a
    // reason.
    const auto copy = PresetBank::decodeJSON(platform::readWholeFile(shared).value_or(""), why);
    ASSERT_TRUE(copy) << why;
    // With the original uuid the shared file could not be told apart from the loaded bank.
    EXPECT_NE(copy->uuid, manager->banksInBankOrder().front().uuid);
    sheet->cancel();
    settle();
    EXPECT_FALSE(fs::exists(shared));
}
