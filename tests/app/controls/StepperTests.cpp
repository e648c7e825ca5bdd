/*
 * Drives three integer-style steppers, the tempo stepper and the tempo label with injected
 * touches, and compares values, texts, highlights and drawn shapes. A templated stage builds the
 * control from an archive, puts it in a window and collects what its callback reports, so a test
 * sets up values, touches fixed points and then reads both the control and the report list.
 * Setters leave that list alone, which lets a test count touches by counting reports. The last
 * test compares whole pictures of the controls with stored references.
 */
#include "app/controls/Stepper.hpp"
#include "app/controls/TempoLabel.hpp"
#include "app/controls/TempoStepper.hpp"

#include "ControlsTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// These points are in the coordinates of the 109 by 37 design, and they stay valid for a larger
// frame because touch regions do not scale with it.
constexpr CGPoint kMinus{18, 18};
constexpr CGPoint kPlus{88, 18};
constexpr CGPoint kBox{53, 18};

// The control has to be declared before the stage, since members are built in declaration order
// and the stage is constructed from it.
template <class T>
struct StepperStage {
    explicit StepperStage(CGRect frame = CGRect(0, 0, 109, 37))
        : stepper(UIView::fromArchive<T>(NSCoder{{"frame", frame}})), stage(stepper, CGRect(0, 0, 240, 100)) {
        // The callback holds the address of this object, so a stage must stay where it was built;
        // a copy's control would go on reporting into the original's list.
        stepper->setCallback([this](double v) { reports.push_back(v); });
        stage.window->displayIfNeeded();
    }
    std::shared_ptr<T> stepper;
    ui_test::Stage stage;
    std::vector<double> reports;
};

} // namespace

// A touch reports on its way down even when it changes nothing: plus at 4 of 0...4 leaves 4 and
// still reports 4. The pressed state is 1 for minus, 2 for plus and 0 when the button cannot step
// or the value box is hit.
TEST(Stepper, ButtonsStepByOneWithinTheRangeAndEveryTouchReports) {
    struct Case {
        const char* name;
        double min, max, start;
        CGPoint at;
        double value, pressed;
    };
    const Case cases[] = {
        {"plus", 0, 4, 2, kPlus, 3, 2},
        {"minus", 0, 4, 2, kMinus, 1, 1},
        {"plus at the maximum", 0, 4, 4, kPlus, 4, 0},
        {"minus at the minimum of -12...0", -12, 0, -12, kMinus, -12, 0},
        {"plus from -12", -12, 0, -12, kPlus, -11, 2},
        {"the value box", 0, 4, 2, kBox, 2, 0},
    };
    for (const Case& c : cases) {
        StepperStage<Stepper> s;
        s.stepper->setMinValue(c.min);
        s.stepper->setMaxValue(c.max);
        // The value is set after both limits, so that it is placed in the final range and not in
        // the default 0...4, which does not contain -12.
        s.stepper->setValue(c.start);
        const int id = s.stage.inject.touchDown(c.at);
        EXPECT_EQ(s.stepper->value(), c.value) << c.name;
        EXPECT_EQ(s.stepper->valuePressed(), c.pressed) << c.name;
        // A single entry also proves that the three setters above reported nothing.
        EXPECT_EQ(s.reports, (std::vector<double>{c.value})) << c.name;
        s.stage.inject.touchUp(id, c.at);
        EXPECT_EQ(s.stepper->valuePressed(), 0) << c.name;
        EXPECT_EQ(s.reports.size(), 1u) << c.name << ": a lift reports nothing";
    }
}

TEST(Stepper, TouchRegionsStayAtTheDesignSizeWhileTheDrawingScales) {
    StepperStage<Stepper> s(CGRect(0, 0, 218, 74));
    s.stepper->setValue(1);
    // This is the plus point (88, 18) doubled, so it lies on the button as drawn in a 218 by 74
    // frame, yet the value stays 1.
    s.stage.inject.tap({176, 36});
    EXPECT_EQ(s.stepper->value(), 1) << "the drawn plus button of a double-size stepper is not a touch region";
    s.stage.inject.tap(kPlus);
    EXPECT_EQ(s.stepper->value(), 2);
    const auto fills = ui_test::fills(ui_test::drawn(*s.stepper));
    ASSERT_GE(fills.size(), 3u);
    // Fill 1 is the plus button. Halved, its box is (70.5, 2, 35, 31) in the design.
    EXPECT_TRUE(ui_test::near(fills[1]->path.boundingBox(), CGRect(141, 4, 70, 62), 1e-6)) << "plus drawn at twice the size";
}

// A cancel is handled differently from a lift: the plus highlight (2) survives it, and it takes
// another complete touch to return the state to 0.
TEST(Stepper, ACancelledTouchLeavesTheHighlight) {
    StepperStage<Stepper> s;
    s.stepper->setValue(1);
    const int id = s.stage.inject.touchDown(kPlus);
    s.stage.inject.touchCancel(id);
    EXPECT_EQ(s.stepper->valuePressed(), 2);
    s.stage.inject.tap(kBox);
    EXPECT_EQ(s.stepper->valuePressed(), 0) << "cleared when the next touch ends";
}

TEST(Stepper, RefusesValuesThatAreNotFinite) {
    StepperStage<Stepper> s;
    s.stepper->setValue(3);
    // NaN needs its own refusal because comparisons with it are false, so an ordinary range check
    // may let it through.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        s.stepper->setValue(bad);
        s.stepper->setMinValue(bad);
        s.stepper->setMaxValue(bad);
    }
    EXPECT_EQ(s.stepper->value(), 3);
    EXPECT_EQ(s.stepper->minValue(), 0);
    EXPECT_EQ(s.stepper->maxValue(), 4);
    // A finite value is accepted far above the maximum of 4, so the setter does not clamp. The
    // text is a whole number limited to the largest signed 64-bit value, since converting 1e300
    // directly to an integer would be undefined.
    s.stepper->setValue(1e300);
    EXPECT_EQ(s.stepper->valueText(), "9223372036854775807") << "the text saturates";
}

// The stored value runs from 0 to 1 while the text shows a number range, 0...15 by default, so one
// tap moves the value by 1/15.
TEST(ParamStepper, StepsInWholeStepsOfTheNumberRangeAndReachesBothEnds) {
    StepperStage<ParamStepper> s;
    EXPECT_EQ(s.stepper->maxValue(), 1);
    s.stepper->setValue(0);
    for (int i = 0; i < 15; ++i) s.stage.inject.tap(kPlus);
    // The comparison is exact on purpose: rounding errors gathered over fifteen steps must not
    // leave the value just short of 1.
    EXPECT_EQ(s.stepper->value(), 1);
    EXPECT_EQ(s.stepper->valueText(), "15");
    s.stage.inject.tap(kPlus);
    EXPECT_EQ(s.stepper->value(), 1) << "no step past the end";
    for (int i = 0; i < 15; ++i) s.stage.inject.tap(kMinus);
    EXPECT_EQ(s.stepper->value(), 0);
    EXPECT_EQ(s.stepper->valueText(), "0");
    // Fifteen taps up, one at the end and fifteen down make 31 reports; the one that could not
    // step is counted as well.
    EXPECT_EQ(s.reports.size(), 31u);
    s.stepper->setValue(0.5);
    EXPECT_EQ(s.stepper->valueText(), "8") << "7.5 rounds away from zero";
    s.stepper->setParamMinValue(-12);
    s.stepper->setParamMaxValue(12);
    // The stored 0.5 is kept and only its text is worked out again: -12 + 0.5 * 24 = 0.
    EXPECT_EQ(s.stepper->valueText(), "0");
}

TEST(ChannelStepper, ZeroShowsInfinityAndOtherValuesTheirNumberAtTheDesignSize) {
    StepperStage<ChannelStepper> s(CGRect(0, 0, 218, 74));
    s.stepper->setMaxValue(16);
    // No value has been set yet, so this also shows that the control starts at 0.
    EXPECT_EQ(s.stepper->valueText(), "∞");
    s.stepper->setValue(16);
    EXPECT_EQ(s.stepper->valueText(), "16");
    const auto fills = ui_test::fills(ui_test::drawn(*s.stepper));
    ASSERT_GE(fills.size(), 3u);
    // The frame is twice the design size, but the minus button keeps its design box; unlike the
    // plain stepper, this one does not scale its drawing.
    EXPECT_TRUE(ui_test::near(fills[0]->path.boundingBox(), CGRect(0.5, 2, 35, 31), 1e-6));
}

TEST(TempoStepper, StartsAt120WithItsKnobInTheMiddleAndStepsWithinItsRange) {
    StepperStage<TempoStepper> s(CGRect(0, 0, 82, 77));
    EXPECT_EQ(s.stepper->value(), 120);
    EXPECT_EQ(s.stepper->valueText(), "120 bpm");
    // The knob starts apart from the tempo: 120 in 60...360 would be (120 - 60) / 300 = 0.2. The
    // two agree after a value has been set, which affects where a first drag begins.
    EXPECT_EQ(s.stepper->knobValue(), 0.5);
    EXPECT_EQ(s.stepper->range(), (ClosedRange<double>{60, 360}));
    s.stage.inject.tap({60, 55});
    EXPECT_EQ(s.stepper->value(), 121);
    s.stage.inject.tap({20, 55});
    EXPECT_EQ(s.stepper->value(), 120);
    s.stepper->setValue(360);
    s.stage.inject.tap({60, 55});
    s.stepper->setValue(60);
    s.stage.inject.tap({20, 55});
    // The 360 and 60 here come from the taps at the two ends, not from the setters before them.
    EXPECT_EQ(s.reports, (std::vector<double>{121, 120, 360, 60})) << "a button at its end still reports";
}

// One point to the right adds 0.005 to the knob, and the tempo is 60 + 300 * knob, rounded to a
// whole number. A drag therefore continues from the knob and not from the shown tempo.
TEST(TempoStepper, ADragFromTheDisplayMovesTheTempoLikeAKnob) {
    {
        StepperStage<TempoStepper> fresh(CGRect(0, 0, 82, 77));
        const int id = fresh.stage.inject.touchDown({40, 15});
        fresh.stage.inject.touchMove(id, {41, 15});
        fresh.stage.inject.touchUp(id, {41, 15});
        // One point takes the knob from 0.5 to 0.505, and 60 + 300 * 0.505 = 211.5 rounds up to
        // 212, a jump from the 120 on display.
        EXPECT_EQ(fresh.stepper->value(), 212) << "the first drag starts from the knob's 0.5: 211.5";
    }
    StepperStage<TempoStepper> s(CGRect(0, 0, 82, 77));
    // Setting 120 again is not redundant: it moves the knob to 0.2, so the drag below starts at
    // the shown tempo. Ten points add 0.05, and 60 + 300 * 0.25 = 135.
    s.stepper->setValue(120);
    EXPECT_DOUBLE_EQ(s.stepper->knobValue(), 0.2);
    const int id = s.stage.inject.touchDown({40, 15});
    s.stage.inject.touchMove(id, {50, 15});
    EXPECT_DOUBLE_EQ(s.stepper->knobValue(), 0.25);
    EXPECT_EQ(s.stepper->value(), 135);
    s.stage.inject.touchUp(id, {50, 15});
    EXPECT_EQ(s.reports, (std::vector<double>{120, 135}));

    s.reports.clear();
    const int button = s.stage.inject.touchDown({60, 55});
    // The finger moves up from the plus button into the display, where a new touch would start a
    // drag. What a touch does is settled where it begins, so the moves report nothing after the
    // step to 136.
    s.stage.inject.touchMove(button, {60, 15});
    s.stage.inject.touchMove(button, {80, 0});
    s.stage.inject.touchUp(button, {80, 0});
    EXPECT_EQ(s.reports, (std::vector<double>{136})) << "a finger that pressed a button never drags";
}

TEST(TempoStepper, RefusesAValueWhileItsRangeIsInverted) {
    StepperStage<TempoStepper> s(CGRect(0, 0, 82, 77));
    // A minimum of 400 lies above the maximum of 360. While that lasts, the range in use stays at
    // the last valid one and a new value is refused, although 200 would fit 60...360.
    s.stepper->setMinValue(400);
    s.stepper->setValue(200);
    EXPECT_EQ(s.stepper->value(), 120);
    EXPECT_EQ(s.stepper->range(), (ClosedRange<double>{60, 360}));
    // The range is made valid again first, so that the refusal below is due to the infinity alone.
    s.stepper->setMinValue(60);
    s.stepper->setValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(s.stepper->value(), 120);
}

// The label keeps an unrounded knob position beside its whole-number value. One point of drag is a
// thousandth of the 10...240 range, or 0.23, and a lift counts as a tap if the value has changed
// by no more than one since the touch began.
TEST(TempoLabel, DragsWithinTenTo240AndCountsAChangeOfOneAsATap) {
    auto label = UIView::fromArchive<TempoLabel>(
        NSCoder{{"frame", CGRect(0, 0, 80, 30)}, {"userInteractionEnabled", true}});
    ASSERT_TRUE(label);
    EXPECT_EQ(label->layer().borderWidth(), 2);
    EXPECT_EQ(label->layer().cornerRadius(), 4);
    EXPECT_EQ(label->oldValue(), 120);
    std::vector<std::string> events;
    label->setCallback([&](double v) { events.push_back("drag " + std::to_string(static_cast<int>(v))); });
    label->setTappedCallback([&](double v) { events.push_back("tap " + std::to_string(static_cast<int>(v))); });
    ui_test::Stage stage(label, CGRect(0, 0, 400, 100));
    label->setValue(250);
    EXPECT_EQ(label->value(), 240);
    // The value rounds to 120 while the knob keeps 119.5, which the next drag starts from.
    label->setValue(119.5);
    EXPECT_EQ(label->value(), 120);
    const int id = stage.inject.touchDown({10, 15});
    // Four points give 119.5 + 4 * 0.23 = 120.42, which still rounds to 120, so the lift adds a
    // tap after the drag report.
    stage.inject.touchMove(id, {14, 15});
    stage.inject.touchUp(id, {14, 15});
    EXPECT_EQ(events, (std::vector<std::string>{"drag 120", "tap 120"})) << "the knob follows 119.5: 120.42 stays 120, a tap";
    events.clear();
    const int drag = stage.inject.touchDown({10, 15});
    // The knob carries on from 120.42: twenty points add 4.6, and 125.02 gives 125. A change of
    // five is too large for a tap.
    stage.inject.touchMove(drag, {30, 15});
    stage.inject.touchUp(drag, {30, 15});
    EXPECT_EQ(events, (std::vector<std::string>{"drag 125"}));
}

TEST(Stepper, SnapshotsShowEachButtonHeldAtBothSizesAndTheTempoTexts) {
    struct Case {
        const char* name;
        CGRect frame;
        CGPoint press;
    };
    const Case cases[] = {
        {"stepper", CGRect(0, 0, 109, 37), kBox},
        {"stepper_minus_held", CGRect(0, 0, 109, 37), kMinus},
        {"stepper_plus_held", CGRect(0, 0, 109, 37), kPlus},
        {"stepper_double_minus_held", CGRect(0, 0, 218, 74), kMinus},
        {"stepper_double_plus_held", CGRect(0, 0, 218, 74), kPlus},
    };
    for (const Case& c : cases) {
        StepperStage<Stepper> s(c.frame);
        s.stepper->setValue(2);
        // The finger is left down so that the picture shows the highlight. The double-size cases
        // use the same points because touch regions keep the design size.
        s.stage.inject.touchDown(c.press);
        // An empty result means that the picture matches its reference.
        EXPECT_EQ(controls_test::compareControlSnapshot(s.stage.window->snapshot(), c.name), "") << c.name;
    }
    StepperStage<ChannelStepper> channel;
    EXPECT_EQ(controls_test::compareControlSnapshot(channel.stage.window->snapshot(), "channel_stepper_all"), "");
    StepperStage<TempoStepper> tempo(CGRect(0, 0, 82, 77));
    EXPECT_EQ(controls_test::compareControlSnapshot(tempo.stage.window->snapshot(), "tempo_stepper_120"), "");
    tempo.stage.inject.touchDown({60, 55});
    EXPECT_EQ(controls_test::compareControlSnapshot(tempo.stage.window->snapshot(), "tempo_stepper_plus_held"), "");
}
