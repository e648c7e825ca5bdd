/*
 * Tests the sound browser on its own, with a small opener object in place of the panel that
 * normally presents it. The opener supplies the engine and counts close requests, while the
 * fixture's sound table fills the list before the view loads. From there the tests follow a sound
 * through pack filtering, search, selection by tap or dice, and the delayed load into a layer.
 * Where a random draw must be predictable, the browser's index function is replaced.
 */
#include "PanelFixture.hpp"
#include "SoundsFixture.hpp"

#include "app/controls/PickerCell.hpp"
#include "app/panels/PCMController.hpp"

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UICollectionView.hpp"
#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UITextField.hpp"

#include <set>

using P = BaseParameter;

namespace {

// Supplies the engine through a member that a test may clear, after which delegateConductor
// returns null and the browser has nothing to load into.
class Opener : public PCMControllerDelegate {
public:
    std::shared_ptr<Conductor> engine;
    int closes = 0;
    std::shared_ptr<Conductor> delegateConductor() const override { return engine; }
    void closeSoundBrowser() override { ++closes; }
};

class SoundBrowser : public PanelFixture {
public:
    // The sound list and the optional selection are set before the view is created, so the first
    // appearance already opens on the right pack. The opener is kept in the fixture, which holds
    // it alive for the whole test and lets the test change its engine. The final drain lets the
    // opening selection settle.
    std::shared_ptr<PCMController> shown(std::optional<std::int64_t> selected = {}, CGFloat width = 1024) {
        auto browser = UIViewController::create<PCMController>();
        opener = std::make_shared<Opener>();
        opener->engine = conductor;
        browser->delegate = opener;
        browser->allSFZs = sounds_fixture::sounds();
        if (selected) browser->selectedSFZ = byId(*selected);
        window = UIWindow::headless(CGRect(0, 0, width, 400));
        inject.emplace(window);
        browser->view()->setFrame(window->bounds());
        browser->viewWillAppear(false);
        window->addSubview(browser->view());
        browser->viewDidAppear(false);
        drain(0.15);
        return browser;
    }
    // Returns an empty definition for an unknown number without reporting a failure, so callers
    // must pass numbers that are in the table.
    static SFZDefinition byId(std::int64_t id) {
        for (const auto& s : sounds_fixture::sounds())
            if (s.id == id) return s;
        return {};
    }
    static std::vector<std::string> names(const std::vector<SFZDefinition>& list) {
        std::vector<std::string> out;
        for (const auto& s : list) out.push_back(s.name);
        return out;
    }
    std::shared_ptr<Opener> opener;
};

using Names = std::vector<std::string>;

} // namespace

TEST_P(SoundBrowser, ThePacksSplitAtMAndLeaveOutNamesThatBeginWithNoLetter) {
    // Letters up to M give pack 0 and the later ones pack 1, in either case. A digit, a letter
    // outside ASCII or an empty name belongs to no pack.
    EXPECT_EQ(PCMController::packOf("Mallet"), 0);
    EXPECT_EQ(PCMController::packOf("mellow"), 0);
    EXPECT_EQ(PCMController::packOf("Nylon"), 1);
    EXPECT_EQ(PCMController::packOf("zither"), 1);
    EXPECT_EQ(PCMController::packOf("8-Bit"), std::nullopt);
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the c of the name would become part of the second byte's escape.
    EXPECT_EQ(PCMController::packOf("\xC3\x89" "chos"), std::nullopt);
    EXPECT_EQ(PCMController::packOf(""), std::nullopt);

    auto browser = shown();
    // Order and membership both count here. 8-Bit Lead is in neither pack, so the two packs hold 4
    // and 3 of the 8 sounds.
    EXPECT_EQ(names(browser->currentSFZs), (Names{"analog Bass", "Analog Brass", "Mallet Bells", "mellow Keys"}));
    auto packs = browser->segmentSoundPackPicker.lock();
    const CGPoint middle = middleOf(*packs);
    // With two equal segments, a quarter of the width to the right of the middle is the centre of
    // the second one.
    inject->tap({middle.x + packs->frame().width() / 4, middle.y});
    drain(0.15);
    EXPECT_EQ(browser->soundPackIndex, 1);
    EXPECT_EQ(names(browser->currentSFZs), (Names{"nova Choir", "Nylon Pluck", "Zither"}));
    EXPECT_EQ(browser->collectionView.lock()->numberOfItems(), 3);
}

TEST_P(SoundBrowser, OpeningOnASoundOfTheSecondPackSelectsItsSegmentAndScrollsToIt) {
    auto browser = shown(60);
    EXPECT_EQ(browser->segmentSoundPackPicker.lock()->selectedSegmentIndex(), 1);
    auto grid = browser->collectionView.lock();
    const auto selected = grid->indexPathsForSelectedItems();
    ASSERT_EQ(selected.size(), 1u);
    // The path is a row of the current pack and not of the full list, so it has to be looked up in
    // currentSFZs.
    EXPECT_EQ(browser->currentSFZs[static_cast<std::size_t>(selected[0].row)].id, 60);
    auto cell = std::dynamic_pointer_cast<PCMPickerCell>(grid->cellForItem(selected[0]));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(cell->soundLabel()->text(), "Zither");
}

TEST_P(SoundBrowser, SwitchingPacksMarksTheSelectedSoundOnlyWhereItIsShown) {
    auto browser = shown(40);
    auto packs = browser->segmentSoundPackPicker.lock();
    auto grid = browser->collectionView.lock();
    // What the grid marks, as a person sees it (the marked cells' names) and as it reports it.
    const auto marked = [&] {
        // Gathers two separate reports in one list: plain names from cells that look selected, and
        // names with a leading # from the grid's own selection. A mark left on a reused cell, or a
        // selection without a visible mark, makes the list differ from the expected one.
        Names seen;
        for (const auto& cell : grid->visibleCells())
            if (auto sound = std::dynamic_pointer_cast<PCMPickerCell>(cell); sound && sound->isSelected())
                seen.push_back(sound->soundLabel()->text());
        for (const auto& path : grid->indexPathsForSelectedItems())
            seen.push_back("#" + browser->currentSFZs.at(static_cast<std::size_t>(path.row)).name);
        return seen;
    };
    const CGPoint middle = middleOf(*packs);
    const CGFloat quarter = packs->frame().width() / 4;
    struct Case {
        CGFloat dx;
        // The steps build on each other: the opening pack without a tap, the second pack, where
        // nothing may be marked, and the way back, where the mark must return in both reports.
        Names expected;
    } cases[] = {{0, {"Analog Brass", "#Analog Brass"}}, {quarter, {}}, {-quarter, {"Analog Brass", "#Analog Brass"}}};
    for (const Case& c : cases) {
        if (c.dx != 0) inject->tap({middle.x + c.dx, middle.y});
        drain(0.15);
        EXPECT_EQ(marked(), c.expected) << "pack " << browser->soundPackIndex;
    }
}

TEST_P(SoundBrowser, TheSearchMatchesAnywhereIgnoringCaseOverAllSoundsAndDoneReturnsToThePack) {
    auto browser = shown(20);
    struct Case {
        const char* text;
        Names found;
    } cases[] = {
        {"B", {"8-Bit Lead", "analog Bass", "Analog Brass", "Mallet Bells"}},
        {"LEAD", {"8-Bit Lead"}},
        {"ith", {"Zither"}},
        {"", {"8-Bit Lead", "analog Bass", "Analog Brass", "Mallet Bells", "mellow Keys", "nova Choir", "Nylon Pluck",
              "Zither"}},
        {"organ", {}},
    };
    browser->searchPressed();
    EXPECT_FALSE(browser->searchContainer.lock()->isHidden());
    for (const Case& c : cases) {
        browser->searchBar->setText(c.text);
        // Setting the text from code is followed by an explicit call of the handler, so this loop
        // tests the filter alone. The typed text further down tests the route through the
        // delegate.
        browser->textDidChange(*browser->searchBar, c.text);
        EXPECT_EQ(names(browser->currentSFZs), c.found) << '"' << c.text << '"';
        EXPECT_EQ(browser->collectionView.lock()->numberOfItems(), static_cast<int>(c.found.size()));
    }
    // Typed into the bar's field, the text reaches the browser through the bar's delegate.
    browser->searchBar->setText("");
    inject->tap(middleOf(*browser->searchBar->searchField()));
    inject->type("pluck");
    EXPECT_EQ(names(browser->currentSFZs), (Names{"Nylon Pluck"}));
    // Moves the index away from the selected sound's pack: sound 20, mellow Keys, is in pack 0, so
    // the return to 0 must be worked out from the selection and not simply left as it was.
    browser->soundPackIndex = 1;
    browser->doneSearchingTapped();
    EXPECT_TRUE(browser->searchContainer.lock()->isHidden());
    EXPECT_EQ(browser->soundPackIndex, 0) << "back to the pack of the selected sound";
}

TEST_P(SoundBrowser, AChosenSoundGoesToTheLayerAfterTheEnginesLoadDelay) {
    // Layer 7 does not exist; the expected parameter shows that any number other than 1 in this
    // list loads into layer 2.
    for (int layer : {1, 2, 7}) {
        auto browser = shown();
        browser->layer = layer;
        std::optional<float> set;
        const P parameter = layer == 1 ? P::layer1Sound : P::layer2Sound;
        const auto token = LocalNotificationCenter::shared().center()->addObserver(
            std::string(identifier(parameter)), [&](const Notification& n) {
                if (const auto* v = n.userInfoValue<float>("normalized")) set = *v;
            });
        auto grid = browser->collectionView.lock();
        // Row 2 of the first pack is Mallet Bells, number 70. The grid marks it at once, but the
        // parameter follows later: nothing at 0.1 s, and the value by 0.2 s.
        inject->tap(middleOf(*grid->cellForItem(IndexPath::forRow(2))));
        EXPECT_EQ(grid->indexPathsForSelectedItems().at(0).row, 2);
        drain(0.1);
        EXPECT_FALSE(set) << "not before 0.15 s";
        drain(0.1);
        // The observer writes to a variable of this loop pass, so it has to be removed before the
        // pass ends.
        LocalNotificationCenter::shared().center()->removeObserver(token);
        EXPECT_EQ(set, 70.0f) << "Mallet Bells on layer " << layer;
        EXPECT_EQ(browser->selectedSFZ->id, 70);
    }
}

TEST_P(SoundBrowser, WithoutAnEngineAChoiceSelectsButLoadsNothingAndDoneGoesToTheOpener) {
    auto browser = shown();
    opener->engine.reset();
    browser->chooseSound(1);
    // Index 1 of the first pack is Analog Brass, number 40. The selection changes although there
    // is no engine to load the sound.
    EXPECT_EQ(browser->selectedSFZ->id, 40);
    browser->donePressed();
    EXPECT_EQ(opener->closes, 1);
}

TEST_P(SoundBrowser, TheDiceNeverRepeatsUntilItsHistoryIsFullAndAlwaysEnds) {
    auto browser = shown(10);
    std::set<std::int64_t> given;
    // Seven draws from eight sounds. Each pick becomes the selection, as it would in use, and
    // insert reports false for a repeated number, which fails the check.
    for (std::size_t i = 0; i < sounds_fixture::kRows.size() - 1; ++i) {
        const auto pick = browser->pickRandomSound();
        ASSERT_TRUE(pick);
        EXPECT_TRUE(given.insert(pick->id).second) << "no sound of the history again";
        browser->selectedSFZ = pick;
    }
    // Every sound but one given; the user then chooses that one by hand: only the selected
    // sound and the history are left, and the draw still ends.
    for (const auto& s : browser->allSFZs)
        if (!given.contains(s.id)) browser->selectedSFZ = s;
    const auto pick = browser->pickRandomSound();
    ASSERT_TRUE(pick);
    EXPECT_NE(pick->id, browser->selectedSFZ->id);
    // The history was emptied when no candidate was left, and then received the new pick as its
    // single entry.
    EXPECT_EQ(browser->randomPCMHistory.size(), 1u) << "the history starts again";

    // With one sound that is also the selected one, excluding the selection would leave nothing to
    // draw, so the rule gives way. An empty list yields no pick at all.
    browser->allSFZs = {byId(30)};
    browser->selectedSFZ = byId(30);
    browser->randomPCMHistory.clear();
    EXPECT_EQ(browser->pickRandomSound()->id, 30) << "a sound alone comes again";
    browser->allSFZs.clear();
    EXPECT_FALSE(browser->pickRandomSound());
}

TEST_P(SoundBrowser, AfterTheHistoryEmptiesTheSelectedSoundMayComeAgainOnce) {
    auto browser = shown(10);
    browser->randomIndex = [](std::size_t) { return 0; };
    // A history that holds all eight sounds forces the reset on the next draw, and the fixed index
    // 0 then takes the first candidate, the selected sound 10.
    browser->randomPCMHistory.assign(browser->allSFZs.begin(), browser->allSFZs.end());
    const auto pick = browser->pickRandomSound();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->id, 10) << "with an empty history the selected sound is a candidate";
    // The selection is still 10, but the history now contains it, so the same fixed index has to
    // land on a different sound.
    EXPECT_NE(browser->pickRandomSound()->id, 10);
}

TEST_P(SoundBrowser, TheDiceLoadsItsPickSwitchesToItsPackAndTurns) {
    auto browser = shown(10);
    browser->randomIndex = [](std::size_t) { return 0; };
    // In table order the candidates are the sounds without 10, which is selected, and 80, which is
    // in the history. The first of them is 20, mellow Keys, from pack 0.
    browser->randomPCMHistory = {byId(80)};
    browser->randomTapped();
    drain(0.2);
    ASSERT_TRUE(browser->selectedSFZ);
    EXPECT_EQ(browser->selectedSFZ->id, 20) << "the first candidate: neither the selected sound nor in the history";
    EXPECT_EQ(browser->soundPackIndex, 0);
    drain(0.5);
    // The a component is the cosine of the angle: -1 after one half turn and 1 again after two. An
    // animation that stopped halfway would show here.
    EXPECT_NEAR(browser->diceButton.lock()->transform().a, 1, 1e-9) << "two half turns";
}

TEST_P(SoundBrowser, CellsAreSizedByWidthAndDevice) {
    struct Case {
        CGFloat width;
        UIUserInterfaceIdiom idiom;
        double divisor;
    } cases[] = {{1366, UIUserInterfaceIdiom::pad, 4.5},
                 {1024, UIUserInterfaceIdiom::pad, 3.4},
                 {812, UIUserInterfaceIdiom::phone, 3.51}};
    // The widths come to about 303.6, 301.2 and 231.3 points. The idiom scope lives for the whole
    // pass, so it covers both the appearance and the size query.
    for (const Case& c : cases) {
        UIDeviceIdiomScope idiom(c.idiom);
        auto browser = shown({}, c.width);
        EXPECT_NEAR(browser->cellSize().width, c.width / c.divisor, 1e-9) << c.width;
        EXPECT_EQ(browser->cellSize().height, 42);
    }
}

// Runs for the standalone app alone, unlike the suites of the other panels, so nothing here covers
// the plug-in.
INSTANTIATE_TEST_SUITE_P(Deliverables, SoundBrowser, testing::Values(Deliverable::standalone), deliverableName);
