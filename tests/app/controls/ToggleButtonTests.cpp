/*
 * Checks the toggle views that draw themselves: how touches change and report the value, which
 * values are refused, and what ends up in the display list. ToggleStage creates a view in code,
 * places it on a 200 by 200 stage and records each callback value in order. Drawing is checked by
 * rendering the view with kit_test::drawn and reading shapes, colours and text from the result.
 * The archive tests build their views from an NSCoder, to see which stored settings are kept,
 * overridden or rejected.
 */
#include "KitTestSupport.hpp"

#include "app/controls/LedButton.hpp"
#include "app/controls/MIDIButton.hpp"
#include "app/controls/ToggleButton.hpp"
#include "app/controls/TopUIButton.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/uikit/NSCoder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Kind = CGDisplayItem::Kind;

// The view comes first because the stage is built from it, and the callback holds this, so the
// object must not be moved. With the default 70 by 50 frame, a tap at (35, 25) hits the centre.
template <class T>
struct ToggleStage {
    explicit ToggleStage(CGRect frame = CGRect(0, 0, 70, 50))
        : view(UIView::create<T>(frame)), stage(view, CGRect(0, 0, 200, 200)) {
        view->setCallback([this](double v) { reported.push_back(v); });
    }
    std::shared_ptr<T> view;
    kit_test::Stage stage;
    std::vector<double> reported;
};

} // namespace

TEST(ToggleButton, EachTouchFlipsTheValueAndReportsItInOrder) {
    struct Case {
        const char* name;
        double start;
        std::vector<double> reports;  // after three taps
    } cases[] = {
        {"from off", 0, {1, 0, 1}},
        {"from on", 1, {0, 1, 0}},
        {"from a value between counts as off", 0.5, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        // A fresh stage for each case keeps reports from one start value out of the next.
        ToggleStage<ToggleButton> s;
        s.view->setValue(c.start);
        for (int i = 0; i < 3; ++i) s.stage.inject.tap({35, 25});
        EXPECT_EQ(s.reported, c.reports) << c.name;
        // The stored value has to agree with the last report, so a listener and a later call to
        // value() see the same state.
        EXPECT_EQ(s.view->value(), c.reports.back()) << c.name;
    }
}

TEST(ToggleButton, TwoTouchesInOneEventToggleTwiceAndReportBoth) {
    for (double start : {0.0, 1.0}) {
        ToggleStage<ToggleButton> s;
        s.view->setValue(start);
        s.stage.beginTogether(*s.view, {{10, 10}, {50, 30}});
        // From 0 the reports are 1 then 0, from 1 they are 0 then 1; two flips end at the start
        // value, yet neither may be dropped or merged.
        EXPECT_EQ(s.reported, (std::vector<double>{1 - start, start}));
        EXPECT_EQ(s.view->value(), start);
    }
}

// No callback is set here, so the tap runs with whatever the button holds by default and must
// still flip the value.
TEST(ToggleButton, TheDefaultCallbackStillTogglesAndRedraws) {
    auto button = UIView::create<ToggleButton>(CGRect(0, 0, 35, 35));
    kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
    // Drawn once before the tap, so that the check below is about a redraw the tap asked for and
    // not the first one.
    kit_test::drawn(*button);
    stage.inject.tap({10, 10});
    EXPECT_EQ(button->value(), 1);
    EXPECT_TRUE(button->needsDisplay());
}

TEST(ToggleButton, AValueThatIsNotFiniteIsRefusedAndLogged) {
    auto button = UIView::create<ToggleButton>(CGRect(0, 0, 35, 35));
    button->setValue(1);
    // Capturing starts only now, so the count covers just the two refused values, one entry for
    // each. The earlier 1 makes a kept value distinguishable from a reset to 0.
    platform::CapturedLog log;
    button->setValue(std::numeric_limits<double>::quiet_NaN());
    button->setValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(button->value(), 1);
    EXPECT_EQ(log.entries().size(), 2u);
}

TEST(ToggleButton, TheDiscIsFittedToTheViewAndTheLedKeepsItsDesignSize) {
    ToggleStage<ToggleButton> toggle(CGRect(0, 0, 70, 50));
    toggle.view->setValue(0.5);  // drawn off
    const auto discs = kit_test::drawn(*toggle.view).itemsOfKind(Kind::fill);
    ASSERT_EQ(discs.size(), 1u);
    const CGRect disc = discs[0]->path.boundingBox();
    // The design is 35 points square and is scaled by the shorter side, 50 / 35. Centring the 50
    // point square in a width of 70 leaves 10 at the left, and the disc's inset of 2 scales to
    // about 2.86, so it starts near 12.86 and is about 42.86 wide.
    EXPECT_NEAR(disc.minX(), 10 + 2 * 50.0 / 35, 1e-9);
    EXPECT_NEAR(disc.width(), 30 * 50.0 / 35, 1e-9);
    EXPECT_EQ(discs[0]->color, UIColor(0.169, 0.169, 0.169, 1));
    toggle.view->setValue(1);
    EXPECT_EQ(kit_test::drawn(*toggle.view).itemsOfKind(Kind::fill)[0]->color, UIColor(0.863, 1.0, 0.973, 1));

    ToggleStage<LedButton> led(CGRect(0, 0, 66, 48));
    led.view->setOffColor(UIColor::red());
    const auto bars = kit_test::drawn(*led.view).itemsOfKind(Kind::fill);
    ASSERT_EQ(bars.size(), 1u);
    // The view is 66 by 48, but the bar keeps its plain coordinates, with no scaling or centring.
    EXPECT_EQ(bars[0]->path.boundingBox(), CGRect(8, 8, 15, 7));
    EXPECT_EQ(bars[0]->color, UIColor::red());
}

TEST(ToggleButton, IsLaidOutByConstraintsAndAnArchivedOneTakesTouches) {
    auto archived = UIView::fromArchive<ToggleButton>(
        NSCoder{{"frame", CGRect(0, 0, 35, 35)}, {"userInteractionEnabled", false}});
    ASSERT_NE(archived, nullptr);
    // The archive stores false, so loading must switch interaction back on for the button to be
    // usable.
    EXPECT_TRUE(archived->isUserInteractionEnabled());
    EXPECT_TRUE(archived->requiresConstraintBasedLayout());
    EXPECT_TRUE(archived->layer().needsDisplayOnBoundsChange());
}

TEST(MIDIButton, StartsWithNothingLearnedAndTogglesAsAToggleButton) {
    ToggleStage<MIDIButton> s;
    // MIDI data values run from 0 to 127, so 255 cannot be mistaken for a learned number.
    EXPECT_EQ(s.view->midiCC(), 255);
    EXPECT_EQ(s.view->midiPC(), 255);
    EXPECT_EQ(s.view->midiControlNote(), 255);
    EXPECT_FALSE(s.view->midiLearnMode());
    EXPECT_FALSE(s.view->isActive());
    ASSERT_NE(s.view->hotspotView(), nullptr);
    s.stage.inject.tap({35, 25});
    EXPECT_EQ(s.reported, (std::vector<double>{1}));
}

TEST(TopUIButton, ATouchReportsTheUnchangedValueWithoutToggling) {
    ToggleStage<TopUIButton> s(CGRect(0, 0, 70, 34));
    s.stage.inject.tap({35, 17});
    s.stage.inject.tap({35, 17});
    EXPECT_EQ(s.reported, (std::vector<double>{0, 0}));
    // The report follows the value set from outside: 0 before, 1 after, with the tap itself
    // changing nothing.
    s.view->setValue(1);
    s.stage.inject.tap({35, 17});
    EXPECT_EQ(s.reported.back(), 1);
}

TEST(TopUIButton, DrawsItsTextLitByTheValueAndScaledWithTheView) {
    ToggleStage<TopUIButton> s(CGRect(0, 0, 140, 68));
    s.view->setValue(1);
    const CGDisplayList& list = kit_test::drawn(*s.view);
    EXPECT_EQ(list.texts(), (std::vector<std::string>{"Hello"}));
    EXPECT_EQ(list.itemsOfKind(Kind::text)[0]->text.attributes.font.pointSize(), 13);
    // The frame is twice 70 by 34, so the text transform carries a scale of 2 while the font stays
    // at 13 points.
    EXPECT_NEAR(list.itemsOfKind(Kind::text)[0]->text.transform.a, 2, 1e-9);
    EXPECT_EQ(list.itemsOfKind(Kind::fill)[0]->color, UIColor(0.341, 0.349, 0.345, 1));
}

TEST(TopUIButton, AnArchiveSetsTextAndSizeAndABadSizeKeepsTheDefault) {
    auto button = UIView::fromArchive<TopUIButton>(
        NSCoder{{"frame", CGRect(0, 0, 70, 34)}, {"buttonText", std::string("FX")}, {"textSize", 15.0}});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->buttonText(), "FX");
    EXPECT_EQ(button->textSize(), 15);
    // Not a number, far too large and negative: each must leave the default of 13, log once and
    // still yield a button. The log is created inside the loop so that every count starts from
    // zero.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e12, -3.0}) {
        platform::CapturedLog log;
        auto other = UIView::fromArchive<TopUIButton>(NSCoder{{"textSize", bad}});
        ASSERT_NE(other, nullptr) << bad;
        EXPECT_EQ(other->textSize(), 13) << bad;
        EXPECT_EQ(log.entries().size(), 1u) << bad;
    }
}
