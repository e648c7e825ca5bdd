/*
 * Tests the oscillator and LFO waveform pickers together with the style kits that draw their
 * icons. A touch down picks the equal-width column under it, and the picker stores and reports
 * that column's index divided by the last index, so five options give steps of 1/4 and four give
 * steps of 1/3. Drawing goes the other way: litIcon turns the fraction back into the index of the
 * icon to highlight. PickerStage collects the reports, while the drawing tests read the recorded
 * strokes or compare snapshots.
 */
#include "app/controls/LFOPickerStyleKit.hpp"
#include "app/controls/OscPickerStyleKit.hpp"
#include "app/controls/WaveformPicker.hpp"

#include "ControlsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

template <class Picker>
struct PickerStage {
    explicit PickerStage(CGRect frame)
        : picker(UIView::create<Picker>(frame)), stage(picker, CGRect(0, 0, frame.maxX(), frame.maxY())) {
        picker->setCallback([this](double v) { reports.push_back(v); });
    }
    // Must come before stage, which is constructed from it; members are initialized in the order
    // they are declared.
    std::shared_ptr<Picker> picker;
    ui_test::Stage stage;
    std::vector<double> reports;
};

// The stroke colours of a drawn picker, icon by icon.
std::vector<UIColor> iconColors(UIView& picker) {
    std::vector<UIColor> colors;
    for (const CGDisplayItem* s : ui_test::strokes(ui_test::drawn(picker))) colors.push_back(s->color);
    return colors;
}

} // namespace

// Each column is 200/5 = 40 points wide and owns its left edge: 39.9 is still option 0, while 40
// is option 1 and reports 1/4.
TEST(OscWavePicker, ATouchChoosesTheFifthUnderItAndReportsItsFraction) {
    struct Case {
        CGFloat x;
        double reported;
    };
    const Case cases[] = {{0, 0}, {39.9, 0}, {40, 0.25}, {100, 0.5}, {159.9, 0.75}, {160, 1}, {199, 1}};
    PickerStage<OscWavePicker> s(CGRect(0, 0, 200, 40));
    for (const Case& c : cases) {
        s.reports.clear();
        s.stage.inject.tap({c.x, 20});
        EXPECT_EQ(s.reports, (std::vector<double>{c.reported})) << c.x;
        EXPECT_EQ(s.picker->value(), c.reported) << c.x;
    }
    EXPECT_EQ(s.picker->optionAt(-5), 4) << "left of the view counts as the last fifth";
}

// Columns are 50 points wide, so x 120 is option 2 of 0...3 and reports 2/3. The move to x 10 and
// the lift there add no report; only the touch down chooses.
TEST(LFOWavePicker, ATouchChoosesTheQuarterUnderItAndAMoveChangesNothing) {
    PickerStage<LFOWavePicker> s(CGRect(0, 0, 200, 40));
    const int id = s.stage.inject.touchDown({120, 20});
    s.stage.inject.touchMove(id, {10, 20});
    s.stage.inject.touchUp(id, {10, 20});
    ASSERT_EQ(s.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(s.reports[0], 2.0 / 3);
    s.stage.inject.tap({10, 20});
    s.stage.inject.tap({199, 20});
    EXPECT_EQ(s.reports.size(), 3u);
    EXPECT_DOUBLE_EQ(s.reports[1], 0);
    EXPECT_DOUBLE_EQ(s.reports[2], 1);
}

TEST(OscWavePicker, TwoTouchesBeginningTogetherReportInTurnAndTheLastWins) {
    PickerStage<OscWavePicker> s(CGRect(0, 0, 200, 40));
    auto a = std::make_shared<UITouch>();
    auto b = std::make_shared<UITouch>();
    a->begin(s.stage.window, s.picker, {10, 20}, 0, 1);
    b->begin(s.stage.window, s.picker, {190, 20}, 0, 1);
    // Both touches go in one call, so the picker has to work through the whole set in order: x 10
    // gives 0, then x 190 gives 1, which stays as its value.
    s.picker->touchesBegan({a, b}, nullptr);
    EXPECT_EQ(s.reports, (std::vector<double>{0, 1}));
    EXPECT_EQ(s.picker->value(), 1);
}

// An icon's band starts at its own fraction and runs up to the next, so 0.2 still lights icon 0
// and 0.25 lights icon 1. The LFO's last band opens early, with 0.85 on icon 2 but 0.9 on icon 3.
// Negative fractions fall to icon 0, while NaN and fractions above 1 light none, given as −1.
TEST(WaveformPickerKits, LightTheIconOfTheFractionsBand) {
    struct Case {
        const char* kit;
        double fraction;
        int lit;
    };
    const Case cases[] = {
        {"osc", -0.5, 0}, {"osc", 0.2, 0},  {"osc", 0.25, 1}, {"osc", 0.5, 2},   {"osc", 0.75, 3},
        {"osc", 1, 4},    {"osc", 1.01, -1}, {"osc", NAN, -1}, {"lfo", 0, 0},     {"lfo", 0.3, 0},
        {"lfo", 1.0 / 3, 1}, {"lfo", 2.0 / 3, 2}, {"lfo", 0.85, 2}, {"lfo", 0.9, 3}, {"lfo", 1.5, -1},
    };
    for (const Case& c : cases) {
        const bool osc = std::string(c.kit) == "osc";
        const int lit = osc ? OscPickerStyleKit::litIcon(c.fraction) : LFOPickerStyleKit::litIcon(c.fraction);
        EXPECT_EQ(lit, c.lit) << c.kit << " " << c.fraction;
    }

    auto osc = UIView::create<OscWavePicker>(CGRect(0, 0, 200, 40));
    osc->setValue(0.5);
    const std::vector<UIColor> colors = iconColors(*osc);
    // All five icons are stroked whatever the value, and only the colour marks the chosen one.
    // Stroke order is icon order, so the position in this list is the option index.
    ASSERT_EQ(colors.size(), 5u);
    const UIColor highlight(0.6588, 0.7725, 0.902), plain(0.5373, 0.5725, 0.6078);
    EXPECT_EQ(colors, (std::vector<UIColor>{plain, plain, highlight, plain, plain}));
    auto lfo = UIView::create<LFOWavePicker>(CGRect(0, 0, 200, 40));
    lfo->setValue(0.9);
    const std::vector<UIColor> lfoColors = iconColors(*lfo);
    ASSERT_EQ(lfoColors.size(), 4u);
    EXPECT_EQ(lfoColors.back(), UIColor(0.5034, 0.6151, 0.7451));
}

TEST(WaveformPickerKits, IconsStayInsideTheirBoxAndHeights) {
    // A 201 by 40 frame: the box is 1, 1, 199 by 38 (200 x 0.99614 and 39 x 0.97436, rounded).
    auto osc = UIView::create<OscWavePicker>(CGRect(0, 0, 201, 40));
    const auto strokes = ui_test::strokes(ui_test::drawn(*osc));
    // Left and right edges of each icon as fractions of the 199-point box width. The first icon
    // starts at 1 + 0.042 × 199 = 9.358.
    const double xs[][2] = {{0.042, 0.139}, {0.244, 0.326}, {0.439, 0.543}, {0.659, 0.775}, {0.884, 0.96}};
    ASSERT_EQ(strokes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const CGRect r = strokes[i]->path.boundingBox();
        EXPECT_NEAR(r.minX(), 1 + xs[i][0] * 199, 1e-6) << i;
        EXPECT_NEAR(r.maxX(), 1 + xs[i][1] * 199, 1e-6) << i;
        // The shapes differ in height, so the vertical check is a band and not an exact match:
        // from 1 + 0.342 × 38 = 13.996 to 1 + 0.737 × 38 = 29.006.
        EXPECT_GE(r.minY(), 1 + 0.342 * 38 - 1e-6) << i;
        EXPECT_LE(r.maxY(), 1 + 0.737 * 38 + 1e-6) << i;
        EXPECT_EQ(strokes[i]->style.lineWidth, 2) << i;
    }
}

TEST(WaveformPickerKits, SnapshotsLightEachOption) {
    struct Case {
        bool osc;
        double value;
        const char* name;
    };
    const Case cases[] = {
        {true, 0, "osc_picker_sine"},      {true, 0.25, "osc_picker_triangle"}, {true, 0.5, "osc_picker_square"},
        {true, 0.75, "osc_picker_saw"},    {true, 1, "osc_picker_pulse"},       {false, 0, "lfo_picker_sine"},
        {false, 1.0 / 3, "lfo_picker_square"}, {false, 2.0 / 3, "lfo_picker_rising_saw"},
        {false, 1, "lfo_picker_falling_saw"},
    };
    for (const Case& c : cases) {
        // Held by the base type so that both kinds of picker pass through the same steps below.
        std::shared_ptr<WaveformPicker> picker;
        if (c.osc)
            picker = UIView::create<OscWavePicker>(CGRect(0, 0, 260, 40));
        else
            picker = UIView::create<LFOWavePicker>(CGRect(0, 0, 200, 40));
        picker->setValue(c.value);
        ui_test::Stage stage(picker, picker->frame());
        EXPECT_EQ(controls_test::compareControlSnapshot(stage.window->snapshot(), c.name), "") << c.name;
    }
}
