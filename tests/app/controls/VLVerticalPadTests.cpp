/*
 * Drives a vertical touch pad with simulated touches and direct property calls, checking the
 * values it reports and where its marker lands. PadStage hosts a 60 by 200 pad in a window and
 * logs both handlers' calls as text in one list, so tests compare their order as well as their
 * numbers. A touch at height y gives the fraction 1 − y/200 of the range, so the top is the
 * maximum, and the marker's centre sits 6 points below the finger. The reset test also advances a
 * virtual clock and runs the main loop before its report arrives.
 */
#include "app/controls/VLVerticalPad.hpp"

#include "ControlsTestSupport.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A 60 by 200 pad made from an archive at (20, 0) of its window.
struct PadStage {
    PadStage()
        : pad(UIView::fromArchive<VLVerticalPad>(NSCoder{{"frame", CGRect(20, 0, 60, 200)}})),
          stage(pad, CGRect(0, 0, 100, 220)) {
        // Both handlers capture this, so the stage must stay where it was built for as long as the
        // pad can report.
        pad->setCallback([this](double v) { events.push_back("value " + text(v)); });
        pad->setCompletionHandler([this](double v, bool ended, bool reset) {
            events.push_back("done " + text(v) + (ended ? " ended" : "") + (reset ? " reset" : ""));
        });
        stage.window->displayIfNeeded();
    }
    // Four significant digits keep the two reports of one touch apart: 0.501 does not collapse
    // into 0.5.
    static std::string text(double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.4g", v);
        return buffer;
    }
    // A window point at a height of the pad.
    static CGPoint at(double y) { return {50, y}; }
    std::shared_ptr<VLVerticalPad> pad;
    ui_test::Stage stage;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

} // namespace

// Loading from an archive builds the marker at once, centred: 1 + 58/2 = 30 and 71 + 58/2 = 100. A
// pad created from a frame alone has no marker until a touch needs one.
TEST(VLVerticalPad, AnArchivedPadCentresItsMarkerAndAFramedPadMakesOneOnFirstUse) {
    PadStage s;
    const auto& marker = s.pad->touchPointView();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->superview(), s.pad);
    EXPECT_EQ(marker->frame(), CGRect(1, 71, 58, 58));
    EXPECT_FALSE(marker->isOpaque());
    EXPECT_EQ(marker->width(), 61);

    auto framed = UIView::create<VLVerticalPad>(CGRect(0, 0, 60, 200));
    EXPECT_FALSE(framed->touchPointView());
    ui_test::Stage stage(framed, CGRect(0, 0, 60, 200));
    stage.inject.tap({30, 50});
    ASSERT_TRUE(framed->touchPointView());
    EXPECT_EQ(framed->touchPointView()->center(), (CGPoint{30, 56}));
    EXPECT_DOUBLE_EQ(framed->verticalValue(), 0.75);
}

// A touch down reports the value under the finger, then that value plus 0.001 held to the range,
// so at the top 1.001 is cut back to 1. The lift reports the first value again: 0.5 at half
// height, not 0.501.
TEST(VLVerticalPad, ATouchDownReportsTwiceWithinTheRangeAndTheLiftOnce) {
    struct Case {
        const char* name;
        double y;
        Events events;
    };
    const Case cases[] = {
        {"the top, held at the range's end", 0, {"value 1", "value 1", "done 1 ended"}},
        {"half height", 100, {"value 0.5", "value 0.501", "done 0.5 ended"}},
        {"the bottom", 200, {"value 0", "value 0.001", "done 0 ended"}},
        {"below the pad, clamped", 215, {"value 0", "value 0.001", "done 0 ended"}},
    };
    for (const Case& c : cases) {
        PadStage s;
        // A finger that began on the pad may report a place past its edges.
        auto touch = std::make_shared<UITouch>();
        touch->begin(s.stage.window, s.pad, PadStage::at(c.y), 0, 1);
        s.pad->touchesBegan({touch}, nullptr);
        s.pad->touchesEnded({touch}, nullptr);
        EXPECT_EQ(s.events, c.events) << c.name;
        // Only the value is clamped: for y 215 the marker still goes to 221, past the pad's bottom
        // edge.
        EXPECT_EQ(s.pad->touchPointView()->center(), (CGPoint{30, c.y + 6})) << c.name << ": 6 points below the finger";
    }
    PadStage bend;
    bend.pad->setVerticalRange({-2, 2});
    bend.stage.inject.tap(PadStage::at(0));
    EXPECT_EQ(bend.events, (Events{"value 2", "value 2", "done 2 ended"})) << "the bend never passes its range";
}

// A move counts only inside the bounds, and y 200 is already outside for a move although a touch
// down there gives 0. So −10 and 200 are ignored, and the lift reports the 0.75 that came from y
// 50.
TEST(VLVerticalPad, AMoveOutsideThePadKeepsTheLastValueInside) {
    PadStage s;
    auto& in = s.stage.inject;
    const int id = in.touchDown(PadStage::at(100));
    in.touchMove(id, PadStage::at(50));
    in.touchMove(id, PadStage::at(-10));
    in.touchMove(id, PadStage::at(200));
    in.touchUp(id, PadStage::at(200));
    EXPECT_EQ(s.events, (Events{"value 0.5", "value 0.501", "value 0.75", "done 0.75 ended"}));
    EXPECT_EQ(s.pad->touchPointView()->center(), (CGPoint{30, 56})) << "the lift moves nothing";
}

TEST(VLVerticalPad, ResetMovesTheMarkerOnTheClockThenReportsOnceIfThePadStillExists) {
    VirtualClock clock;
    PadStage s;
    s.stage.inject.tap(PadStage::at(20));
    s.events.clear();
    s.pad->resetToPosition(0.5, 0.5);
    EXPECT_EQ(s.pad->touchPointView()->center(), (CGPoint{30, 106})) << "mid-height plus 6";
    EXPECT_TRUE(s.events.empty()) << "nothing before the animation ends";
    clock.advance(VLVerticalPad::kResetDuration / 2);
    EXPECT_TRUE(s.events.empty()) << "halfway there";
    // The animation's frames come at 60 a second, so its end is seen on the frame after 0.05 s.
    clock.advance(VLVerticalPad::kResetDuration / 2 + 1.0 / 30);
    RunLoop::main().runPending();
    EXPECT_EQ(s.events, (Events{"done 0.5 ended reset"}));
    EXPECT_DOUBLE_EQ(s.pad->y(), 0.5);

    std::vector<double> late;
    {
        PadStage gone;
        // Replaces the stage's own handler, which writes into gone, with one writing into a vector
        // that outlives the block.
        gone.pad->setCompletionHandler([&late](double v, bool, bool) { late.push_back(v); });
        gone.pad->resetToPosition(0.5, 0);
        gone.stage.window.reset();
    }
    clock.advance(1);
    RunLoop::main().runPending();
    EXPECT_TRUE(late.empty()) << "a pad that has gone reports nothing";
}

// y is the value's fraction of the range, so keeping 10 while the range shrinks to 0...5 gives
// 10/5 = 2. An inverted range and a NaN value are refused and leave the earlier ones in place.
TEST(VLVerticalPad, RangeAndValueRulesKeepYInStepAndRefuseBadInput) {
    auto pad = UIView::create<VLVerticalPad>(CGRect(0, 0, 60, 200));
    pad->setVerticalRange({0, 10});
    pad->setVerticalValue(5);
    EXPECT_DOUBLE_EQ(pad->y(), 0.5);
    pad->setVerticalValue(20);
    EXPECT_EQ(pad->verticalValue(), 10);
    EXPECT_DOUBLE_EQ(pad->y(), 1);
    pad->setVerticalRange({0, 5});
    EXPECT_DOUBLE_EQ(pad->y(), 2) << "a new range moves y without clamping";
    pad->setVerticalRange({3, -3});
    pad->setVerticalValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(pad->verticalRange(), (ClosedRange<double>{0, 5}));
    EXPECT_EQ(pad->verticalValue(), 10);
}

TEST(VLVerticalPad, ADragRedrawsOnlyTheMarkersOldAndNewPlaces) {
    PadStage s;
    auto& in = s.stage.inject;
    const int id = in.touchDown(PadStage::at(100));
    // Uses up the redraw caused by the touch down, so the rectangles read later belong to the move
    // alone.
    s.stage.window->displayIfNeeded();
    const CGRect before = s.pad->touchPointView()->frameInWindow();
    in.touchMove(id, PadStage::at(40));
    const CGRect after = s.pad->touchPointView()->frameInWindow();
    s.stage.window->displayIfNeeded();
    const CGRect allowed = before.unionWith(after).insetBy(-2, -2);
    ASSERT_FALSE(s.stage.window->lastRedrawnRects().empty());
    for (const CGRect& r : s.stage.window->lastRedrawnRects()) {
        EXPECT_TRUE(allowed.contains(r));
        // The union also spans the gap between the two places, so each rectangle must touch one of
        // them as well.
        EXPECT_TRUE(r.intersects(before) || r.intersects(after));
    }
    in.touchUp(id, PadStage::at(40));
}

TEST(VLVerticalPad, SnapshotShowsTheMarker) {
    PadStage s;
    s.pad->setBackgroundColor(UIColor(0.12, 0.12, 0.13));
    s.stage.inject.tap(PadStage::at(60));
    EXPECT_EQ(controls_test::compareControlSnapshot(s.stage.window->snapshot(), "vertical_pad_marker"), "");
}
