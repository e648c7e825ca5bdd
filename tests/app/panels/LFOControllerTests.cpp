/*
 * Exercises the panel that assigns a destination to one LFO slot, where slot 0 belongs to LFO 1
 * and slots 1 and 2 to LFO 2. Engine values are set first, the panel is then shown for a slot, and
 * the tests read back the grid's labels, its selection and what reaches the delegate. Selection
 * follows a delay of a tenth of a second, so the length of each drain is part of what is tested.
 */
#include "PanelFixture.hpp"

#include "app/controls/PickerCell.hpp"
#include "app/panels/LFOController.hpp"
#include "app/panels/NameGrid.hpp"

#include "platform/uikit/UILabel.hpp"

using P = BaseParameter;

namespace {

class LFOPanel : public PanelFixture {
public:
    // Reproduces the order of a real appearance: the conductor and slot are set before the view is
    // first asked for, viewWillAppear runs before the view joins the window, and viewDidAppear
    // runs after. The closing drain of 0.15 s outlasts the delayed selection, so callers start
    // with a settled grid.
    std::shared_ptr<LFOController> shown(int slot, CGFloat width = 1024) {
        auto panel = UIViewController::create<LFOController>();
        panel->conductor = conductor;
        panel->selectedLFO = slot;
        window = UIWindow::headless(CGRect(0, 0, width, 400));
        inject.emplace(window);
        panel->view()->setFrame(window->bounds());
        panel->viewWillAppear(false);
        window->addSubview(panel->view());
        panel->viewDidAppear(false);
        drain(0.15);
        return panel;
    }
    // Reads the text from the cells themselves, so the tests compare what the grid displays and in
    // which order, not the list behind it.
    static std::vector<std::string> labels(LFOController& panel) {
        std::vector<std::string> texts;
        for (const auto& cell : panel.LFODestinationCollectionView.lock()->cells()) texts.push_back(cell->soundLabel()->text());
        return texts;
    }
};

// Records each pick with its slot and counts the close requests, so a test can tell one call from
// several.
class Choices : public LFOControllerDelegate {
public:
    std::vector<std::pair<BaseParameter, int>> picks;
    int closes = 0;
    void didSelectLFODestination(BaseParameter p, int slot) override { picks.emplace_back(p, slot); }
    void closeLFOController() override { ++closes; }
};

} // namespace

TEST_P(LFOPanel, TheGridListsAll45DestinationsSortedByNameInEverySlot) {
    for (int slot : {0, 1, 2}) {
        auto panel = shown(slot);
        const auto texts = labels(*panel);
        ASSERT_EQ(texts.size(), 45u) << slot;
        EXPECT_EQ(texts[1], "Autopan Depth");
        EXPECT_EQ(texts[2], "Autopan Rate");
        EXPECT_EQ(texts.back(), "Volume");
        EXPECT_EQ(texts[34], "Quick Tune (LFO)") << "LFO 2's first destination of a new instrument";
        // The loop shows a new panel for each slot, so the old one is told that it is going before
        // it is replaced.
        panel->viewWillDisappear(false);
    }
}

TEST_P(LFOPanel, LFO2sDestinationsCarryTheMarkerAndAnEmptySecondSlotDoesNot) {
    struct Case {
        const char* name;
        float dest1, dest2;
        std::string first;
        int marked;
    } cases[] = {
        {"first slot empty", 0, 9, "--- (LFO)", 2},
        {"second slot empty", 27, 0, "---", 1},
        {"both the same", 27, 27, "---", 1},
    };
    // Destinations 0 and 9 mark two items, the empty one included, because slot 1 is what holds
    // the 0. With 27 and 0 the empty item stays plain and one item is marked, and 27 twice also
    // marks one item.
    for (const Case& c : cases) {
        setThroughTree(P::lfo2Dest1Param, c.dest1);
        setThroughTree(P::lfo2Dest2Param, c.dest2);
        auto panel = shown(1);
        const auto texts = labels(*panel);
        EXPECT_EQ(texts[0], c.first) << c.name;
        EXPECT_EQ(std::ranges::count_if(texts, [](const std::string& t) { return t.ends_with(" (LFO)"); }), c.marked)
            << c.name;
        panel->viewWillDisappear(false);
    }
}

TEST_P(LFOPanel, ChoosingASlotReselectsItsDestinationATenthOfASecondLater) {
    setThroughTree(P::lfo1Dest1Param, 1); // cutoff
    setThroughTree(P::lfo2Dest2Param, 9); // delay mix
    auto panel = shown(0);
    auto grid = panel->LFODestinationCollectionView.lock();
    ASSERT_TRUE(grid->selectedIndex());
    EXPECT_EQ(panel->availableDestinations[*grid->selectedIndex()], P::cutoff);
    EXPECT_EQ(panel->titleLFODestination.lock()->text(), "LFO 1 DESTINATION 1");
    panel->selectSlot(2);
    drain(0.05);
    // The value_or(0) lets a cleared selection pass as well, since it falls back to the first
    // item, which is the empty destination. At 0.05 s the delay mix must not be selected yet; the
    // next drain brings the total to 0.15 s.
    EXPECT_NE(panel->availableDestinations[grid->selectedIndex().value_or(0)], P::delayMix);
    drain(0.1);
    EXPECT_EQ(panel->availableDestinations[grid->selectedIndex().value()], P::delayMix);
    EXPECT_EQ(panel->titleLFODestination.lock()->text(), "LFO DESTINATION 2");
}

TEST_P(LFOPanel, ATappedItemGoesToTheDelegateWithTheSlot) {
    auto panel = shown(2);
    auto choices = std::make_shared<Choices>();
    panel->delegate = choices;
    auto grid = panel->LFODestinationCollectionView.lock();
    // Items 0 to 2 are the empty destination, Autopan Depth and Autopan Rate, so item 3 is the
    // crusher amount.
    inject->tap(middleOf(*grid->cells()[3]));
    drain(0.15);
    ASSERT_EQ(choices->picks.size(), 1u);
    EXPECT_EQ(choices->picks[0], std::pair(P::crushAmount, 2));
    panel->donePressed();
    EXPECT_EQ(choices->closes, 1);
}

TEST_P(LFOPanel, APresetLoadOfAnotherInstrumentChangesNothing) {
    auto panel = shown(1);
    const BaseParameter before = panel->selectedDestination;
    // Written straight to the instrument, so the panel learns of it only from a preset
    // notification. The first one carries another identifier and must be ignored; the second
    // carries the instrument's own and brings in the delay time.
    conductor->instrument->lfo2Dest1Param = P::delayTime;
    post("PresetLoaded", std::string("another"));
    drain(0.15);
    EXPECT_EQ(panel->selectedDestination, before);
    post("PresetLoaded", uid());
    drain(0.15);
    EXPECT_EQ(panel->selectedDestination, P::delayTime);
}

TEST_P(LFOPanel, GridItemsAreA55thOfAWideViewAndA46thOfANarrowerOne) {
    // The two widths sit on either side of the limit: 1366 / 5.5 is about 248.4 points and 1365 /
    // 4.6 about 296.7, so the narrower view gets the wider items.
    for (auto [width, divisor] : {std::pair{1366.0, 5.5}, {1365.0, 4.6}}) {
        auto panel = shown(1, width);
        EXPECT_NEAR(panel->itemSize().width, width / divisor, 1e-9) << width;
        EXPECT_EQ(panel->itemSize().height, 42);
        panel->viewWillDisappear(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, LFOPanel, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
