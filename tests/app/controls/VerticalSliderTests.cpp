/*
 * Tests a vertical slider whose knob must be grabbed before it can be dragged. SliderStage loads
 * one from an archive, sets it to 0.5 and collects what its callback reports. The travel is the
 * height less 20 points at each end, and a position along it becomes a current value of 0...1 but
 * is reported on −12...12. The touch area, knobRect, is separate from the drawn place, sliderY,
 * and the two agree only after a drag, so the starting point of each touch matters.
 */
#include "app/controls/VerticalSlider.hpp"

#include "ControlsTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 42 by 160 slider made from an archive: travel 120, knob at y 66 of the view.
struct SliderStage {
    explicit SliderStage(CGRect frame = CGRect(0, 0, 42, 160))
        : slider(UIView::fromArchive<VerticalSlider>(NSCoder{{"frame", frame}})), stage(slider, CGRect(0, 0, 60, 200)) {
        // The callback is in place before the value is set, yet reports stays empty: setting a
        // value from code does not report.
        slider->setCallback([this](double v) { reports.push_back(v); });
        slider->setSliderValue(0.5);
        stage.window->displayIfNeeded();
    }
    std::shared_ptr<VerticalSlider> slider;
    ui_test::Stage stage;
    std::vector<double> reports;
};

} // namespace

TEST(VerticalSlider, LoadingPlacesTheKnobAndTheTravel) {
    auto fresh = UIView::fromArchive<VerticalSlider>(NSCoder{{"frame", CGRect(0, 0, 42, 160)}});
    ASSERT_TRUE(fresh && fresh->knobRect());
    EXPECT_EQ(*fresh->knobRect(), CGRect(0, 0, 40, 28)) << "the knob rectangle takes sliderY as it was loaded";
    EXPECT_EQ(fresh->barLength(), 120);
    EXPECT_TRUE(fresh->isUserInteractionEnabled());
    SliderStage s;
    // From the bottom up: 20 of margin, half the 120 of travel, then half the 28-point knob, which
    // leaves 66 for the knob's top edge.
    EXPECT_EQ(s.slider->sliderY(), 160 - 20 - 0.5 * 120 - 14);
    EXPECT_FALSE(UIView::create<VerticalSlider>(CGRect(0, 0, 42, 160))->knobRect());
}

// The value is (140 − y) / 120 held to 0...1, and the report is value × 24 − 12. At y 110 that is
// 30/120 = 0.25, reported as −6; −40 and 190 lie past the ends and give 12 and −12.
TEST(VerticalSlider, ADragFromTheKnobReportsItsPositionOnMinusTwelveToTwelve) {
    struct Case {
        double y, current, reported;
    };
    const Case cases[] = {{140, 0, -12}, {20, 1, 12}, {80, 0.5, 0}, {-40, 1, 12}, {190, 0, -12}, {110, 0.25, -6}};
    for (const Case& c : cases) {
        SliderStage s;
        // The knob rectangle is where the load put it: y 0...28.
        const int id = s.stage.inject.touchDown({20, 10});
        s.stage.inject.touchMove(id, {20, c.y});
        s.stage.inject.touchUp(id, {20, c.y});
        ASSERT_EQ(s.reports.size(), 1u) << c.y;
        EXPECT_DOUBLE_EQ(s.reports[0], c.reported) << c.y;
        EXPECT_DOUBLE_EQ(s.slider->currentValue(), c.current) << c.y;
        EXPECT_FALSE(s.slider->isSliding()) << c.y;
        ASSERT_TRUE(s.slider->knobRect());
        EXPECT_EQ(s.slider->knobRect()->origin.y, s.slider->sliderY()) << c.y;
    }
}

TEST(VerticalSlider, TouchesOffTheKnobOrOnAnUnloadedSliderNeverMoveIt) {
    SliderStage s;
    s.stage.inject.drag({20, 150}, {20, 20});
    EXPECT_TRUE(s.reports.empty());
    EXPECT_EQ(s.slider->currentValue(), 0.5);

    // A slider created from a frame has no knob rectangle, so even a drag from y 10, which would
    // grab a loaded knob, starts nothing.
    auto framed = UIView::create<VerticalSlider>(CGRect(0, 0, 42, 160));
    std::vector<double> reports;
    framed->setCallback([&](double v) { reports.push_back(v); });
    ui_test::Stage stage(framed, CGRect(0, 0, 42, 160));
    stage.inject.drag({20, 10}, {20, 100});
    EXPECT_TRUE(reports.empty());
}

TEST(VerticalSlider, ADragWithoutTravelOrWithAZeroMaximumIsIgnored) {
    struct Case {
        const char* name;
        CGRect frame;
        double maxValue;
    };
    const Case cases[] = {
        {"no travel", CGRect(0, 0, 42, 40), 1},
        {"a negative travel", CGRect(0, 0, 42, 30), 1},
        {"a zero maximum", CGRect(0, 0, 42, 160), 0},
    };
    for (const Case& c : cases) {
        SliderStage s(c.frame);
        s.slider->setMaxValue(c.maxValue);
        // y 5 lies on the knob as loaded, so it is the travel (40 − 40 = 0, 30 − 40 = −10) or the
        // zero maximum that stops the drag, not a missed knob.
        const int id = s.stage.inject.touchDown({20, 5});
        s.stage.inject.touchMove(id, {20, 15});
        s.stage.inject.touchUp(id, {20, 15});
        EXPECT_TRUE(s.reports.empty()) << c.name;
        EXPECT_EQ(s.slider->currentValue(), 0.5) << c.name;
    }
}

TEST(VerticalSlider, TheDrawnKnobStaysOnTheTrackAndTheSnapshotShowsIt) {
    SliderStage s;
    const int id = s.stage.inject.touchDown({20, 80});
    s.stage.inject.touchMove(id, {20, 40});
    s.stage.inject.touchUp(id, {20, 40});
    EXPECT_EQ(controls_test::compareControlSnapshot(s.stage.window->snapshot(), "vertical_slider"), "");
    s.slider->setCurrentValue(3);
    s.slider->setSliderValue(3);
    s.slider->setNeedsDisplay();
    // sliderY is not clamped: 160 − 20 − 3 × 120 − 14 = −234. Holding the knob on the track is
    // left to the drawing.
    EXPECT_LT(s.slider->sliderY(), 0);
    EXPECT_EQ(controls_test::compareControlSnapshot(s.stage.window->snapshot(), "vertical_slider_top"), "")
        << "a knob past the travel is drawn at its end";
}
