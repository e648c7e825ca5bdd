/*
 * Checks three switches and a plain frame view: how a touch flips and reports the state, where the
 * switch is drawn, and which layer settings an archived view starts with. Touches go through a
 * kit_test::Stage, and callbacks append to a local list, so both the values and their order can be
 * compared. ToggleSwitch is created in code and inspected through its drawn shapes, while the
 * others come from archives and are inspected through their colours, selection and layer.
 */
#include "KitTestSupport.hpp"

#include "app/controls/ControlFrame.hpp"
#include "app/controls/SeqToggleSwitch.hpp"
#include "app/controls/ToggleSwitch.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"

#include "platform/uikit/NSCoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = CGDisplayItem::Kind;

// Shared by the two archived switches; a tap at (30, 15) is the centre of this frame.
const NSCoder kButtonArchive{{"frame", CGRect(0, 0, 60, 30)}};

} // namespace

TEST(ToggleSwitch, EachTouchFlipsItAndReportsOneOrZeroEvenTwiceInOneEvent) {
    auto toggle = UIView::create<ToggleSwitch>(CGRect(0, 0, 120, 62));
    kit_test::Stage stage(toggle, CGRect(0, 0, 200, 100));
    std::vector<double> reported;
    toggle->setCallback([&](double v) { reported.push_back(v); });
    stage.inject.tap({30, 15});
    EXPECT_TRUE(toggle->isOn());
    stage.beginTogether(*toggle, {{10, 10}, {40, 20}});
    // The single tap gives 1, the pair gives 0 and 1, so three flips from off leave the switch on.
    EXPECT_EQ(reported, (std::vector<double>{1, 0, 1}));
    EXPECT_TRUE(toggle->isOn());
}

TEST(ToggleSwitch, DrawsAtItsDesignSizeFromTheTopLeftWhateverTheViewsSize) {
    auto toggle = UIView::create<ToggleSwitch>(CGRect(0, 0, 120, 62));
    for (bool on : {false, true}) {
        toggle->setIsOn(on);
        const auto fills = kit_test::drawn(*toggle).itemsOfKind(Kind::fill);
        ASSERT_GE(fills.size(), 2u);
        // The first fill is the track, from x 8 to 44, and the second is the knob painted over it.
        // The knob moves 20 points, from 3 to 23, and overhangs the track by 5 at either end. The
        // 120 by 62 view would allow a larger drawing, but these numbers stay fixed.
        EXPECT_EQ(fills[0]->path.boundingBox(), CGRect(8, 6, 36, 17));
        EXPECT_EQ(fills[1]->path.boundingBox(), CGRect(on ? 23 : 3, 2, 26, 26));
    }
}

// Both callbacks write to the same list, which is what makes their order testable: the number
// first, then the truth value. For 0.7, which counts as off, the touch gives 1 and true and leaves
// the button selected.
TEST(ToggleSwitchOrbel, ATouchFlipsTheValueSelectsAndReportsTheNumberThenTheTruth) {
    struct Case {
        const char* name;
        double start;
        std::vector<std::string> reports;
        bool selected;
    } cases[] = {
        {"off", 0, {"1", "true"}, true},
        {"on", 1, {"0", "false"}, false},
        {"a value between counts as off", 0.7, {"1", "true"}, true},
    };
    for (const Case& c : cases) {
        auto button = UIView::fromArchive<ToggleSwitchOrbel>(kButtonArchive);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->clipsToBounds());
        kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
        std::vector<std::string> reports;
        // The cast to int makes the text "1" instead of "1.000000".
        button->setCallback([&](double v) { reports.push_back(std::to_string(static_cast<int>(v))); });
        button->setSecondaryCallback([&](bool on) { reports.push_back(on ? "true" : "false"); });
        // Set after both callbacks are in place, yet it adds no report; only the touch does.
        button->setValue(c.start);
        stage.inject.tap({30, 15});
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_EQ(button->isSelected(), c.selected) << c.name;
        EXPECT_FALSE(button->isHighlighted()) << c.name;  // the platform's handling is not called
    }
}

TEST(ToggleSwitchOrbel, TwoTouchesInOneEventToggleTwiceAndCallBothCallbacksTwice) {
    auto button = UIView::fromArchive<ToggleSwitchOrbel>(kButtonArchive);
    kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
    std::vector<std::string> reports;
    button->setCallback([&](double v) { reports.push_back(std::to_string(static_cast<int>(v))); });
    button->setSecondaryCallback([&](bool on) { reports.push_back(on ? "true" : "false"); });
    stage.beginTogether(*button, {{5, 5}, {20, 20}});
    // Each touch completes both callbacks before the next one is handled; flipping twice first
    // would give 1, 0, true, false instead.
    EXPECT_EQ(reports, (std::vector<std::string>{"1", "true", "0", "false"}));
}

TEST(SeqToggleSwitch, StartsOnAndItsBackgroundFollowsTheValueWheneverTheStateIsSet) {
    auto step = UIView::fromArchive<SeqToggleSwitch>(kButtonArchive);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->value(), 1);
    EXPECT_EQ(step->layer().borderWidth(), 1);
    EXPECT_EQ(step->layer().cornerRadius(), 1);
    EXPECT_TRUE(kit_test::sameColor(step->layer().borderColor(), 0.078431, 0.105882, 0.133333));
    // Value off and state selected are set against each other on purpose: the background must come
    // out dark, following the value. The value goes first, since the colour is worked out when the
    // state is set.
    step->setValue(0);
    step->setSelected(true);
    EXPECT_TRUE(kit_test::sameColor(step->backgroundColor(), 0.133333, 0.133333, 0.133333));

    kit_test::Stage stage(step, CGRect(0, 0, 100, 100));
    std::vector<double> reported;
    step->setCallback([&](double v) { reported.push_back(v); });
    stage.inject.tap({30, 15});
    // The tap flips the 0 set above to 1 and recolours at once; the second tap returns to 0, dark
    // and unselected.
    EXPECT_TRUE(kit_test::sameColor(step->backgroundColor(), 0.537255, 0.572549, 0.607843));
    stage.inject.tap({30, 15});
    EXPECT_TRUE(kit_test::sameColor(step->backgroundColor(), 0.133333, 0.133333, 0.133333));
    EXPECT_FALSE(step->isSelected());
    EXPECT_EQ(reported, (std::vector<double>{1, 0}));
}

TEST(ControlFrame, ShowsNeitherBorderNorBackgroundOfItsOwn) {
    auto frame = UIView::fromArchive<ControlFrame>(NSCoder{{"frame", CGRect(0, 0, 100, 50)}});
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->layer().borderWidth(), 0);
    EXPECT_EQ(frame->layer().cornerRadius(), 5);
    // The colour must be present before its alpha is read; a fully transparent background is still
    // a set colour, not a missing one.
    ASSERT_TRUE(frame->backgroundColor());
    EXPECT_EQ(frame->backgroundColor()->alphaComponent(), 0);
    ASSERT_TRUE(frame->layer().borderColor());
    // The border colour keeps its faint alpha even though a width of 0 means that no border is
    // drawn.
    EXPECT_NEAR(frame->layer().borderColor()->alphaComponent(), 0.104836, 1e-12);
}
