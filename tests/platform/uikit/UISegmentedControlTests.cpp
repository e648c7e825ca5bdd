/*
 * Tests how a segmented control takes its selection from touches and from code, keeps it when
 * segments are inserted, and draws its titles. Each test builds a Stage, whose counter goes up
 * with every value-changed event, so selections that must stay silent can be told from those that
 * must report. Drawing is checked through the layer's display list, not through pixels.
 */
#include "UIKitTestSupport.hpp"

#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

namespace {

// The control spans x 100 to 300 in the window, so its two segments meet at x 200, and taps at 110
// and 250 fall in the first and the second.
struct Stage {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 400, 200));
    std::shared_ptr<UISegmentedControl> control =
        UISegmentedControl::withItems({"A - M", "N - Z"}, CGRect(100, 50, 200, 30));
    UITestInjector inject{window};
    int changes = 0;
    Stage() {
        window->addSubview(control);
        // The handler captures this, so a Stage must stay where it was built and not be copied or
        // moved.
        control->addTarget(UIControlEventValueChanged, [this](UIControl&, const UIEvent*) { ++changes; });
    }
};

} // namespace

TEST(UISegmentedControl, ATouchSelectsTheSegmentUnderItAndSendsValueChangedOnlyOnAChange) {
    Stage stage;
    EXPECT_EQ(stage.control->selectedSegmentIndex(), UISegmentedControl::kNoSegment);
    stage.inject.tap({250, 65});
    EXPECT_EQ(stage.control->selectedSegmentIndex(), 1);
    EXPECT_EQ(stage.changes, 1);
    stage.inject.tap({260, 60});
    EXPECT_EQ(stage.changes, 1) << "the selected segment again changes nothing";
    stage.inject.tap({110, 60});
    EXPECT_EQ(stage.control->selectedSegmentIndex(), 0);
    EXPECT_EQ(stage.changes, 2);
}

TEST(UISegmentedControl, SelectingFromCodeSendsNothingAndASelectionOutsideTheSegmentsIsRefused) {
    Stage stage;
    stage.control->setSelectedSegmentIndex(1);
    EXPECT_EQ(stage.changes, 0);
    platform::CapturedLog log;
    // With two segments, 2 is the first index past the end and -2 lies below the range. Both leave
    // the selection at 1 and log one entry each, while kNoSegment is accepted further down as a
    // way to clear it.
    for (int bad : {2, -2}) {
        stage.control->setSelectedSegmentIndex(bad);
        EXPECT_EQ(stage.control->selectedSegmentIndex(), 1) << bad;
    }
    EXPECT_EQ(log.entries().size(), 2u);
    stage.control->setSelectedSegmentIndex(UISegmentedControl::kNoSegment);
    EXPECT_EQ(stage.control->selectedSegmentIndex(), UISegmentedControl::kNoSegment);
}

TEST(UISegmentedControl, InsertingBeforeTheSelectionKeepsItOnItsSegment) {
    Stage stage;
    stage.control->setSelectedSegmentIndex(0);
    // The new segment takes index 0 and pushes "A - M" to 1. The selected index has to move along,
    // or another segment would become selected.
    stage.control->insertSegment("0 - 9", 0);
    EXPECT_EQ(stage.control->numberOfSegments(), 3u);
    EXPECT_EQ(stage.control->selectedSegmentIndex(), 1);
    EXPECT_EQ(stage.control->titleForSegment(1), "A - M");
    // With three segments the last index is 2, so 3 has no title and gives nullopt.
    EXPECT_EQ(stage.control->titleForSegment(3), std::nullopt);
}

TEST(UISegmentedControl, TitlesAreDrawnInTheAttributesOfTheirStateOverTheSelectedTint) {
    Stage stage;
    // The two colours differ, so that the drawn titles show which state's attributes were used.
    NSTextAttributes normal{UIFont::systemFont(12), UIColor::white(0.866667)};
    NSTextAttributes selected{UIFont::systemFont(12), UIColor::whiteColor()};
    stage.control->setTitleTextAttributes(normal, UIControlStateNormal);
    stage.control->setTitleTextAttributes(selected, UIControlStateSelected);
    stage.control->setSelectedSegmentTintColor(UIColor(0.437272, 0.53877, 0.630194));
    stage.control->setSelectedSegmentIndex(1);
    // No attributes were set for the highlighted state.
    EXPECT_EQ(stage.control->titleTextAttributes(UIControlStateHighlighted), normal) << "falls back to normal";

    stage.control->layer().display();
    const auto& drawn = stage.control->layer().contents();
    const auto texts = drawn.itemsOfKind(CGDisplayItem::Kind::text);
    ASSERT_EQ(texts.size(), 2u);
    // The text items come in segment order: the first is unselected and the second is the selected
    // one.
    EXPECT_EQ(texts[0]->text.attributes.color, normal.color);
    EXPECT_EQ(texts[1]->text.attributes.color, selected.color);
    const auto fills = drawn.itemsOfKind(CGDisplayItem::Kind::fill);
    ASSERT_EQ(fills.size(), 1u) << "only the selected segment is filled";
}
