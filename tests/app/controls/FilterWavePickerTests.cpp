/*
 * Checks a three-band picker from both ends: taps sent through a window must change the value and
 * report it through the callback, and values set from code must light the matching icon. The first
 * test feeds touches by height and reads back the value and the list of reports. The second
 * inspects the recorded strokes directly, then compares the named cases with stored snapshots.
 */
#include "app/controls/FilterWavePicker.hpp"

#include "ControlsTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

TEST(FilterWavePicker, ATouchLightsItsBandOrSwitchesTheLitOneOff) {
    struct Case {
        const char* name;
        double before;
        CGFloat y;
        double after;
    };
    // A 42 by 200 picker.
    const Case cases[] = {
        {"top third lights low-pass", 0, 10, 1},
        {"top third again switches it off", 1, 10, 0},
        {"middle third lights high-pass", 1, 100, 2},
        {"the gap between the middle and the bottom", 2, 133, 0},
        {"bottom lights band-pass", 0, 150, 3},
        {"bottom again switches it off", 3, 150, 0},
        {"the lowest hundredth", 0, 199, 0},
    };
    auto picker = UIView::fromArchive<FilterWavePicker>(NSCoder{{"frame", CGRect(0, 0, 42, 200)}});
    ASSERT_TRUE(picker);
    std::vector<double> reports;
    picker->setCallback([&](double v) { reports.push_back(v); });
    ui_test::Stage stage(picker, CGRect(0, 0, 42, 200));
    for (const Case& c : cases) {
        // Each case sets its own starting value, so the cases don't depend on one another. The
        // reports are cleared after that, which leaves just what the tap itself reported.
        picker->setValue(c.before);
        reports.clear();
        stage.inject.tap({21, c.y});
        EXPECT_EQ(picker->value(), c.after) << c.name;
        EXPECT_EQ(reports, (std::vector<double>{c.after})) << c.name;
    }
}

TEST(FilterWavePicker, LightsOnlyTheIconOfItsExactNumberInTheSnapshots) {
    const UIColor highlight(0.537, 0.898, 0.976), plain(0.333, 0.333, 0.333);
    struct Case {
        double value;
        const char* name;
        int lit;
    };
    // The value 2.5 lies between two bands and must light none, so a rounding or truncating match
    // would fail here. It has no reference image, and its null name ends the loop body early.
    const Case cases[] = {{0, "filter_picker_none", -1},
                          {1, "filter_picker_low_pass", 0},
                          {2, "filter_picker_high_pass", 1},
                          {3, "filter_picker_band_pass", 2},
                          {2.5, nullptr, -1}};
    for (const Case& c : cases) {
        auto picker = UIView::create<FilterWavePicker>(CGRect(0, 0, 42, 165));
        picker->setValue(c.value);
        const auto strokes = ui_test::strokes(ui_test::drawn(*picker));
        // This has to stop the test on a wrong count, because the next line indexes the three
        // strokes.
        ASSERT_EQ(strokes.size(), 3u) << c.value;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(strokes[i]->color, i == c.lit ? highlight : plain) << c.value << " " << i;
        if (!c.name) continue;
        ui_test::Stage stage(picker, CGRect(0, 0, 42, 165));
        EXPECT_EQ(controls_test::compareControlSnapshot(stage.window->snapshot(), c.name), "") << c.name;
    }
}
