/*
 * Drives the pop-overs of the presets screen: saving, searching, browsing by category, editing a
 * bank and the upgrade countdown. Each test builds a controller from the "PresetsPanel" storyboard
 * and sets its inputs where it has any, then loads its view and acts through method calls or typed
 * keys. Answers travel back through a delegate, either the Recorder below or the real screen, so a
 * test checks the arguments handed over or what they did to the screen and the stored banks.
 */
#include "PresetsFixture.hpp"

#include "app/PopUpControllers/BankEditorPopOver.hpp"
#include "app/PopUpControllers/PresetSavePopOver.hpp"
#include "app/PopUpControllers/PresetUpgradeController.hpp"
#include "app/PopUpControllers/SearchViewController.hpp"
#include "app/panels/CategoryController.hpp"
#include "platform/uikit/UIStoryboardSegue.hpp"
#include "platform/uikit/UITextEditing.hpp"

namespace {

using Rows = std::vector<std::string>;

// Flattens each callback into one string, so a single comparison checks every argument and also
// how many calls came. Name, mode, bank, category and copy flag are joined with bars, as in
// "Pady|save|Bank B|3|over".
class Recorder : public PresetPopOverDelegate {
public:
    std::vector<std::string> calls;
    void didFinishEditing(const std::string& name, bool editing, const std::string& bank, int category, bool copy) override {
        calls.push_back(name + "|" + (editing ? "edit" : "save") + "|" + bank + "|" + std::to_string(category) + "|" +
                        (copy ? "copy" : "over"));
    }
};

template <class T>
std::shared_ptr<T> scene(const std::string& identifier) {
    return UIStoryboard::named("PresetsPanel")->instantiateViewController<T>(identifier);
}

// Keeps the order and any duplicates, so comparing the result with a list checks the sorting too.
Rows names(const std::vector<InstrumentPreset>& presets) {
    Rows out;
    for (const auto& p : presets) out.push_back(p.name);
    return out;
}

} // namespace

// The copy switch turns itself on once per pop-over. The name goes from "Pad" to "Pads", back to
// "Pad" and on to "Pady"; only the first of these changes touches the switch, so a later choice by
// the user stands.
TEST_F(PresetsScreen, TheSavePopOverChoosesANewCopyAtTheFirstChangeOfTheNameAndWarnsWhenItIsSwitchedOff) {
    auto pop = scene<PresetSavePopOver>("PresetSavePopOver");
    auto recorder = std::make_shared<Recorder>();
    pop->delegate = recorder;
    pop->presetName = "Pad";
    pop->pickerBankNames = {"Bank A", "Bank B"};
    pop->bankSelectedName = "Bank B";
    pop->selectedPresetCategory = 3;
    // The field needs a window before injected keys can reach it, and viewWillAppear is called by
    // hand because nothing presents the controller here.
    window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    window->addSubview(pop->view());
    pop->viewWillAppear(false);
    settle();
    EXPECT_EQ(selectedRow(pop->categoryTableView), 3);
    // "Bank B" is at index 1 of pickerBankNames, and that index is the selected row.
    EXPECT_EQ(selectedRow(pop->banksTableView), 1);
    auto field = pop->nameTextField.lock();
    field->becomeFirstResponder();
    UITestInjector input(window);
    input.type("s");
    EXPECT_TRUE(pop->shouldMakeNewCopy);
    EXPECT_EQ(pop->newCopyButton.lock()->value(), 1.0);
    EXPECT_EQ(pop->copyIcon.lock()->image(), UIImage::named("checkmark.circle"));
    // The field now reads "Pads" while the copy is off, so saving would overwrite the preset under
    // another name; the icon turns into a warning.
    pop->setMakeNewCopy(false);
    EXPECT_NEAR(pop->copyIcon.lock()->alpha(), 0.8, 1e-6);
    EXPECT_EQ(pop->copyIcon.lock()->image(), UIImage::named("exclamationmark.triangle.fill"));
    input.key(platform::keys::kBackSpace, "");  // back to the preset's name: no warning
    EXPECT_FALSE(pop->shouldShowWarning);
    input.type("y");  // changed again: the toggle is not switched on a second time
    EXPECT_FALSE(pop->shouldMakeNewCopy);
    pop->save();
    // Comparing the whole list also proves that save() called the delegate exactly once.
    EXPECT_EQ(recorder->calls, Rows{"Pady|save|Bank B|3|over"});
}

// Here the screen itself fills in the pop-over and receives its answer. The bank is read back from
// its file, so a stored copy would show up as a fourth name.
TEST_F(PresetsScreen, TheSavePopOverFromThePresetsScreenPostsTheLoadAndStoresNothing) {
    show();
    load("A0");
    auto pop = scene<PresetSavePopOver>("PresetSavePopOver");
    UIStoryboardSegue segue("SegueToSave", screen, pop, UIStoryboardSegueKind::popover);
    // The segue is built by hand and nothing is presented: prepare() alone hands over the preset's
    // name and leaves the bank list empty.
    screen->prepare(segue, nullptr);
    EXPECT_EQ(pop->presetName, "A0");
    EXPECT_TRUE(pop->pickerBankNames.empty());
    pop->loadViewIfNeeded();
    pop->save();
    settle(0.6);
    EXPECT_EQ(namesIn("Bank A"), (Rows{"A0", "A1", "A2"}));
    EXPECT_EQ(current(), "A0");
}

TEST_F(PresetsScreen, SearchMatchesNameOrDescriptionInAnyCaseAndSortsByName) {
    const std::vector<InstrumentPreset> presets = [] {
        std::vector<InstrumentPreset> list;
        // Only the first element spells out std::pair; it fixes the type of the list, and the
        // others convert from their braces.
        for (auto [name, info] : {std::pair{"  zeta bass ", ""}, {"Alpha", "deep BASS line"}, {"bass Lead", ""}, {"Keys", "soft"}}) {
            InstrumentPreset p(name);
            p.infoText = info;
            list.push_back(p);
        }
        return list;
    }();
    auto search = scene<SearchViewController>("SearchViewController");
    search->presets = presets;
    search->loadViewIfNeeded();
    search->viewWillAppear(false);
    // "bass" finds "Alpha" through its description alone. The empty text matches everything, and
    // its order shows that case is ignored: by plain character codes "Keys" would come before
    // "bass Lead". The spaces around "zeta bass" are gone from the result.
    struct Case {
        const char* typed;
        Rows expected;
    } cases[] = {
        {"bass", {"Alpha", "bass Lead", "zeta bass"}},
        {"SOFT", {"Keys"}},
        {"nothing", {}},
        {"", {"Alpha", "bass Lead", "Keys", "zeta bass"}},
    };
    for (const Case& c : cases) {
        search->filterPresets(c.typed);
        EXPECT_EQ(names(search->filteredPresets()), c.expected) << c.typed;
    }
}

// presetsMatching returns indexes into the vector it was given, not presets. For b, A, a, ab the
// name order is A, a, ab, b, hence 1, 2, 3, 0; "A" and "a" count as equal and keep their input
// order.
TEST(PresetSearch, MatchesArePositionsInNameOrderWithEqualNamesInTheirOrder) {
    const auto presets = [](std::initializer_list<const char*> names) {
        std::vector<InstrumentPreset> list;
        // With the description cleared, the name is the only text that can match.
        for (const char* name : names) list.emplace_back(name).infoText.clear();
        return list;
    };
    struct Case {
        const char* name;
        std::vector<InstrumentPreset> presets;
        const char* typed;
        std::vector<std::size_t> expected;
    } cases[] = {
        {"in name order already", presets({"a", "A", "ab", "b"}), "a", {0, 1, 2}},
        {"out of order", presets({"b", "A", "a", "ab"}), "", {1, 2, 3, 0}},
        {"out of order among the matches only", presets({"ba", "x", "Ab"}), "b", {2, 0}},
        {"none", presets({"a", "b"}), "z", {}},
        {"no presets", {}, "a", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(presetsMatching(c.presets, c.typed), c.expected) << c.name;
}

// The search keeps positions into its presets, so a change to that list shows through at once, and
// a position must be checked against the current size each time it is read.
TEST_F(PresetsScreen, TheSearchGridReadsEachMatchAtDisplayTimeAndShowsNothingForAStalePosition) {
    show();
    load("A0");
    auto search = scene<SearchViewController>("SearchViewController");
    search->delegate = screen;
    search->presets = {*find("C0"), *find("B0"), *find("B1")};
    // The fixture's descriptions read like "B1 described", and "described" contains a "b", so C0
    // would match the search below.
    for (auto& preset : search->presets) preset.infoText.clear();
    search->loadViewIfNeeded();
    search->viewWillAppear(false);
    search->filterPresets("b");
    ASSERT_EQ(names(search->filteredPresets()), (Rows{"B0", "B1"}));
    // Position 1 is B0, the first match, so row 0 must show the new name without another
    // filtering.
    search->presets[1].name = "B0 renamed";
    EXPECT_EQ(search->filteredPreset(0)->name, "B0 renamed");
    // The presets shrank under the matches: their positions are stale and hand nothing on.
    search->presets.erase(search->presets.begin() + 1, search->presets.end());
    // Only C0 is left at position 0, while the matches still hold 1 and 2.
    EXPECT_EQ(search->filteredPreset(0), nullptr);
    EXPECT_EQ(search->filteredPreset(-1), nullptr);
    EXPECT_TRUE(search->filteredPresets().empty());
    search->selectPreset(0);
    settle(0.2);
    EXPECT_EQ(current(), "A0");
}

TEST_F(PresetsScreen, ThePresetChosenInSearchOrCategoriesLoadsUnlessItIsCurrent) {
    show();
    load("A0");
    screen->searchDidSelectPreset(*find("A0"));
    settle(0.2);
    // The name would be A0 with or without a second load, so oldSeq is checked instead.
    EXPECT_EQ(conductor->oldSeq.isRunning, 0);
    screen->categoryDidSelectPreset(*find("C0"));
    settle(0.2);
    EXPECT_EQ(current(), "C0");
    EXPECT_EQ(screen->visibleCollectionName, "Bank C");
}

TEST_F(PresetsScreen, TheCategoryBrowserOpensOnTheCurrentPresetsCategoryAndClosesBackToTheScreen) {
    manager->banksLoaded[1].presets[1].presetCategory = 3;
    manager->banksLoaded[2].presets[0].presetCategory = 3;
    show();
    load("A1");
    screen->openCategoryBrowser();
    settle(0.2);
    // The screen keeps only a weak pointer; this local one keeps the browser alive, so its view
    // can still be examined after donePressed().
    auto browser = screen->categoryControllerCache.lock();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->view()->superview(), screen->view());
    EXPECT_EQ(selectedRow(browser->categoryTableView), CategoryController::rowForCategory(3));
    EXPECT_EQ(names(browser->currentPresets), (Rows{"A1", "B0"}));
    // A1 is the current preset and comes first in its category, hence item 0.
    EXPECT_EQ(browser->collectionView.lock()->indexPathsForSelectedItems().front().row, 0);
    browser->didSelectRowAt(*browser->categoryTableView.lock(), IndexPath::forRow(7));
    // These are the four presets that were not given category 3. B1 is listed once although
    // Favorites holds it as well.
    EXPECT_EQ(names(browser->currentPresets), (Rows{"A0", "A2", "B1", "C0"}));
    browser->donePressed();
    settle();
    EXPECT_EQ(browser->view()->superview(), nullptr);
    EXPECT_TRUE(screen->children().empty());
}

TEST_F(PresetsScreen, TheBankEditorRenamesOnlyWithABank) {
    show();
    auto editor = scene<BankEditorPopOver>("BankEditorPopOver");
    editor->delegate = screen;
    editor->loadViewIfNeeded();
    EXPECT_EQ(editor->nameTextField.lock()->text(), "no bank set for popover");
    // Without a bank this save must rename nothing; the bank names at the end would show it.
    editor->save();
    auto second = scene<BankEditorPopOver>("BankEditorPopOver");
    second->delegate = screen;
    second->bank = manager->banksInBankOrder()[2];
    second->loadViewIfNeeded();
    // Nothing was typed, so the bank's own name counts as taken and a number is added: "Bank C"
    // becomes "Bank C 1".
    second->save();
    settle();
    EXPECT_EQ(screen->bankNames(), (Rows{"Bank A", "Bank B", "Bank C 1"}));
}

TEST_F(PresetsScreen, TheUpgradePopUpCountsDownAndOffersItsCloseButtonAfterFiveSeconds) {
    auto pop = scene<PresetUpgradeController>("PresetUpgradeController");
    pop->loadViewIfNeeded();
    EXPECT_TRUE(pop->saveButton.lock()->isHidden());
    // The waits add up: the first check comes 3.1 seconds after loading, the second at 5.1, just
    // past the five seconds.
    settle(3.1);
    EXPECT_EQ(pop->statusLabel.lock()->text(), "Less than 5-10 seconds...");
    settle(2.0);
    EXPECT_EQ(pop->statusLabel.lock()->text(), "DONE, ENJOY! :)");
    EXPECT_FALSE(pop->saveButton.lock()->isHidden());
    EXPECT_TRUE(pop->walkImage.lock()->isHidden());
}
