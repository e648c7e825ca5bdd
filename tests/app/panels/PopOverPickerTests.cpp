/*
 * Tests the sound search and the LFO destination picker as controllers presented over a plain root
 * in a headless window. Each test configures its picker first and then presents it, works it
 * mostly with injected taps and typing, and lets the main queue run before checking that it has
 * closed. A recording delegate shows which choices were handed on, so a cancelled picker can be
 * told from a confirmed one.
 */
#include "PanelFixture.hpp"
#include "SoundsFixture.hpp"

#include "app/controls/PickerCell.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/panels/LFOPickerPopOver.hpp"
#include "app/panels/PCMSearchController.hpp"

#include "platform/uikit/UICollectionView.hpp"
#include "platform/uikit/UITableViewCell.hpp"
#include "platform/uikit/UITextField.hpp"

using P = BaseParameter;

namespace {

// Stands as delegate for both pickers and keeps each report in order, so a repeated or unwanted
// report shows up as an extra entry.
struct Chosen : PCMSearchControllerDelegate, LFOPopOverDelegate {
    std::vector<std::int64_t> sounds;
    std::vector<BaseParameter> destinations;
    void soundSearchDidSelect(const SFZDefinition& sound) override { sounds.push_back(sound.id); }
    void didPickLFODestination(BaseParameter destination) override { destinations.push_back(destination); }
};

class PopOverPickers : public PanelFixture {
public:
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
    // Builds a new window, injector and root on each call, so a test can present several pickers
    // in turn. The injector is bound to one window and has to be replaced along with it.
    void presentFromRoot(const std::shared_ptr<UIViewController>& controller) {
        window = UIWindow::headless(CGRect(0, 0, 1024, 768));
        inject.emplace(window);
        root = UIViewController::create();
        root->view()->setFrame(window->bounds());
        window->addSubview(root->view());
        root->present(controller, false);
        drain(0.05);
    }
};

} // namespace

TEST_P(PopOverPickers, TheSoundSearchTrimsTheNamesFiltersThemAndHandsTheChoiceOn) {
    auto search = UIViewController::create<PCMSearchController>();
    search->pcms = sounds_fixture::sounds();
    // The padding is added before presentation because the trimming is expected to have happened
    // by the time the search is shown, in `pcms` itself and not only in the cells.
    search->pcms[0].name = "  Nylon Pluck\n";
    search->delegate = chosen;
    presentFromRoot(search);
    EXPECT_EQ(search->pcms[0].name, "Nylon Pluck");
    EXPECT_EQ(search->filteredPCMs.size(), search->pcms.size());
    // The tap puts the focus in the search field so that the typed text goes there. "LU" then
    // matches the "lu" in "Nylon Pluck", which shows that case is ignored.
    inject->tap(middleOf(*search->searchBar->searchField()));
    inject->type("LU");
    ASSERT_EQ(search->filteredPCMs.size(), 1u);
    EXPECT_EQ(search->filteredPCMs[0].id, 10);
    auto grid = search->collectionView.lock();
    ASSERT_EQ(grid->numberOfItems(), 1);
    auto cell = std::dynamic_pointer_cast<PresetPickerCell>(grid->cellForItem(IndexPath::forRow(0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->soundLabel()->text(), "Nylon Pluck");
    inject->tap(middleOf(*cell));
    drain(0.05);
    EXPECT_EQ(chosen->sounds, std::vector<std::int64_t>{10});
    EXPECT_FALSE(root->presentedViewController()) << "it closes itself";
}

TEST_P(PopOverPickers, TheSoundSearchsCancelClosesWithoutAChoice) {
    auto search = UIViewController::create<PCMSearchController>();
    search->pcms = sounds_fixture::sounds();
    search->delegate = chosen;
    presentFromRoot(search);
    inject->tap(middleOf(*search->searchBar->cancelButton()));
    drain(0.05);
    EXPECT_TRUE(chosen->sounds.empty());
    EXPECT_FALSE(root->presentedViewController());
}

TEST_P(PopOverPickers, TheDestinationPickerReportsOnlyOnSave) {
    const std::vector<BaseParameter> rows{P::cutoff, P::resonance, P::delayMix};
    // Cancel runs before save on the same recorder. The empty check in the second round therefore
    // also proves that the cancelled round reported nothing.
    for (bool save : {false, true}) {
        auto picker = UIViewController::create<LFOPickerPopOver>();
        picker->availableDestinations = rows;
        picker->selectedDestination = P::resonance;
        picker->delegate = chosen;
        presentFromRoot(picker);
        auto table = picker->lfoDestinationTable.lock();
        // Resonance is the second of the three destinations, hence row 1.
        EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(1)) << "the current choice is selected";
        EXPECT_EQ(table->numberOfRows(0), 3);
        // The selection is made by calling the table's delegate method directly, not by a tap. Row
        // 2 is the delay mix, so the picker's own choice changes while the delegate still hears
        // nothing.
        picker->didSelectRowAt(*table, IndexPath::forRow(2));
        EXPECT_EQ(picker->selectedDestination, P::delayMix);
        EXPECT_TRUE(chosen->destinations.empty()) << "selecting reports nothing";
        auto button = (save ? picker->saveButton : picker->cancelButton).lock();
        inject->tap(middleOf(*button));
        drain(0.05);
        EXPECT_FALSE(root->presentedViewController());
    }
    // One entry after two rounds: the cancelled round added none and the saved round exactly one.
    EXPECT_EQ(chosen->destinations, std::vector<BaseParameter>{P::delayMix});
}

// With only the cutoff on offer, the current destination has no row, and the table has to show no
// selection instead of falling back to row 0.
TEST_P(PopOverPickers, ADestinationOutsideTheRowsSelectsNothing) {
    auto picker = UIViewController::create<LFOPickerPopOver>();
    picker->availableDestinations = {P::cutoff};
    picker->selectedDestination = P::globalBend;
    presentFromRoot(picker);
    EXPECT_FALSE(picker->lfoDestinationTable.lock()->indexPathForSelectedRow());
}

INSTANTIATE_TEST_SUITE_P(Deliverables, PopOverPickers, testing::Values(Deliverable::standalone), deliverableName);
