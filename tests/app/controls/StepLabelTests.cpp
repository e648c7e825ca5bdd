/*
 * Checks labels that are edited by dragging: a hidden knob position follows the finger, and the
 * value is worked out from it. One class stores whole steps within its range, the other keeps a
 * normalized value and maps it onto a step range for its text. The stage records drag and tap
 * callbacks in one list, so a test can see whether a gesture also counted as a tap. A point of
 * movement to the right or upwards adds 0.0045 to the knob, the figure behind the worked numbers
 * below.
 */
#include "app/controls/StepParamLabel.hpp"

#include "ControlsTestSupport.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIDevice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class Label>
struct LabelStage {
    // The label is declared before the stage because the stage is built from it. Labels take no
    // touches by default, so the archive switches interaction on. The callbacks keep the address
    // of this object, so it must not be copied or moved.
    LabelStage()
        : label(UIView::fromArchive<Label>(
              NSCoder{{"frame", CGRect(0, 0, 80, 30)}, {"userInteractionEnabled", true}})),
          stage(label, CGRect(0, 0, 400, 400)) {
        label->setCallback([this](double v) { events.push_back("drag " + text(v)); });
        label->setTappedCallback([this](double v) { events.push_back("tap " + text(v)); });
    }
    static std::string text(double v) {
        char buffer[32];
        // Six significant digits hide floating-point noise, so values can be compared as text.
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }
    std::shared_ptr<Label> label;
    ui_test::Stage stage;
    std::vector<std::string> events;
};

} // namespace

// The knob takes the assigned value unclamped: 17 puts it past the end, and a drag
// starts from there.
TEST(StepLabel, AssignedValuesAreClampedAndRoundedWhileTheKnobFollowsLinearly) {
    struct Case {
        ClosedRange<double> range;
        double assigned, stored, knob;
    };
    // The knob is (assigned - lower) / (upper - lower), taken before rounding: 3.5 in 1...16 gives
    // 2.5 / 15 though 4 is stored. Halves round away from zero, so -0.5 is stored as -1.
    const Case cases[] = {
        {{1, 16}, 4, 4, 0.2},   {{1, 16}, 17, 16, 16.0 / 15},   {{1, 16}, 3.5, 4, 2.5 / 15},
        {{-3, 3}, -0.5, -1, 2.5 / 6}, {{0, 5}, 2.4, 2, 0.48},
    };
    LabelStage<StepLabel> s;
    for (const Case& c : cases) {
        // The range goes first because a value is clamped to the range in force: under the
        // previous 1...16, -0.5 could not become -1.
        s.label->setValueRange(c.range);
        s.label->setValue(c.assigned);
        EXPECT_EQ(s.label->value(), c.stored) << c.assigned;
        EXPECT_NEAR(s.label->knobValue(), c.knob, 1e-12) << c.assigned;
    }
    EXPECT_TRUE(s.events.empty()) << "values set from code report nothing";
}

TEST(StepLabel, RefusesValuesThatAreNotFiniteAndInvertedRanges) {
    LabelStage<StepLabel> s;
    s.label->setValue(5);
    for (double bad : {kNaN, kInf, -kInf}) {
        s.label->setValue(bad);
        EXPECT_EQ(s.label->value(), 5) << bad;
        EXPECT_DOUBLE_EQ(s.label->knobValue(), 4.0 / 15) << bad;
    }
    s.label->setValueRange({10, 2});
    s.label->setValueRange({0, kInf});
    EXPECT_EQ(s.label->valueRange(), (ClosedRange<double>{1, 16}));
}

TEST(StepLabel, ADragMovesTheInvisibleKnobAndReportsEachStep) {
    LabelStage<StepLabel> s;
    s.label->setValue(4);
    auto& in = s.stage.inject;
    const int id = in.touchDown({10, 15});
    // From 4 the knob starts at 3 / 15 = 0.2. Moving 100 points right adds 0.45, and 1 + 0.65 * 15
    // = 10.75.
    in.touchMove(id, {110, 15});
    EXPECT_NEAR(s.label->knobValue(), 0.65, 1e-12);
    EXPECT_EQ(s.label->value(), 11) << "10.75 rounds to 11";
    in.touchMove(id, {110, 5});
    EXPECT_NEAR(s.label->knobValue(), 0.695, 1e-12) << "up by 10 points adds 0.045";
    // Measured from the previous point, not from the touch-down: 10 right and 10 up add 0.09, and
    // 1 + 0.785 * 15 = 12.775 gives 13.
    in.touchMove(id, {120, -5});
    EXPECT_NEAR(s.label->knobValue(), 0.785, 1e-12) << "up and right both count";
    in.touchUp(id, {120, -5});
    EXPECT_EQ(s.events, (std::vector<std::string>{"drag 11", "drag 11", "drag 13"})) << "no tap after a drag";

    s.label->setValue(1);
    s.events.clear();
    // 390 points would add 1.755, so the knob is held at 1.
    in.drag({10, 15}, {400, 15}, 3);
    EXPECT_EQ(s.label->value(), 16) << "the knob stops at its end";
    EXPECT_EQ(s.label->knobValue(), 1);
}

TEST(StepLabel, AChangeOfOneStepStillCountsAsATap) {
    struct Case {
        double start;
        CGFloat dx;
        std::vector<std::string> events;
    };
    // From 3 (knob 2/15), 16 points right moves the knob 0.072 onto 4.08 (4); 30 points onto 5.03 (5).
    const Case cases[] = {
        {3, 16, {"drag 4", "tap 4"}},
        {3, 30, {"drag 5"}},
        {3, 0, {"tap 3"}},
    };
    for (const Case& c : cases) {
        LabelStage<StepLabel> s;
        s.label->setValue(c.start);
        const int id = s.stage.inject.touchDown({10, 15});
        if (c.dx != 0) s.stage.inject.touchMove(id, {10 + c.dx, 15});
        // The value at touch-up is compared with the one at touch-down: 3 to 4 is still a tap, 3
        // to 5 is not. Without a move there is no drag event.
        s.stage.inject.touchUp(id, {10 + c.dx, 15});
        EXPECT_EQ(s.events, c.events) << c.dx;
    }
}

TEST(StepLabel, TwoFingersAreHandledInTurnFromOneReferencePoint) {
    LabelStage<StepLabel> s;
    s.label->setValue(8);
    // Without this the view would receive the first finger alone.
    s.label->setMultipleTouchEnabled(true);
    auto& in = s.stage.inject;
    const int a = in.touchDown({10, 15});
    const int b = in.touchDown({50, 15});
    EXPECT_EQ(s.label->lastX(), 50) << "each touch-down records its point";
    // The reference is the second finger's 50, so moving the first to 30 counts as 20 points left
    // although it went right. Then 30 is the reference, and the other finger's move to 60 adds 30.
    in.touchMove(a, {30, 15});
    EXPECT_NEAR(s.label->knobValue(), 7.0 / 15 - 20 * 0.0045, 1e-12) << "measured from the other finger's point";
    in.touchMove(b, {60, 15});
    EXPECT_NEAR(s.label->knobValue(), 7.0 / 15 - 20 * 0.0045 + 30 * 0.0045, 1e-12);
    in.touchUp(a, {30, 15});
    in.touchUp(b, {60, 15});
}

TEST(StepParamLabel, MapsTheNormalizedValueOntoItsStepRangeAndWritesItsKind) {
    enum Kind { plain, destination, bitRate, lfoMode };
    struct Case {
        const char* name;
        Kind kind;
        ClosedRange<double> stepRange;
        double value, stepValue;
        const char* text;
    };
    // The step value is lower + value * (upper - lower) with the value held in 0...1, so 0.5 in
    // 1...16 gives 8.5. A step value too big for a 64-bit integer is written as the largest one.
    // An LFO step value of 1.5 reads as mode 1, so it is not rounded up.
    const Case cases[] = {
        {"plain, halves away from zero", plain, {1, 16}, 0.5, 8.5, "9"},
        {"plain default range, negative", plain, {-24, 24}, 0.25, -12, "-12"},
        {"plain, clamped above 1", plain, {-24, 24}, 3, 24, "24"},
        {"plain, a huge range saturates", plain, {-1e300, 1e300}, 1, 1e300, "9223372036854775807"},
        {"LFO mode 1", lfoMode, {0, 2}, 0.75, 1.5, "Restart"},
        {"LFO mode 2", lfoMode, {0, 2}, 1, 2, "One shot"},
        {"LFO mode 0", lfoMode, {0, 2}, 0.2, 0.4, "Free"},
        {"bit depth 5.7", bitRate, {0, 5.7}, 1, 5.7, "2-bit"},
        {"bit depth -1", bitRate, {-2, 5}, 1.0 / 7, -1, "16-bit"},
        {"bit depth 1", bitRate, {0, 5}, 0.2, 1, "12-bit"},
        {"destination 1", destination, {0, 2}, 0.5, 1, "Layer 1"},
        {"destination 2", destination, {0, 2}, 1, 2, "Layer 2"},
        {"destination other", destination, {0, 2}, 0, 0, "Both"},
    };
    for (const Case& c : cases) {
        LabelStage<StepParamLabel> s;
        // The kind and the range are set before the value, so the text is written under the
        // settings of the case.
        s.label->setIsDestinationLabel(c.kind == destination);
        s.label->setIsBitRateLabel(c.kind == bitRate);
        s.label->setIsLFOModeLabel(c.kind == lfoMode);
        s.label->setStepRange(c.stepRange);
        s.label->setValue(c.value);
        // The tolerance grows with the value, since a fixed one would be meaningless at 1e300; the
        // added 1e-12 covers an expected 0.
        EXPECT_NEAR(s.label->stepValue(), c.stepValue, std::fabs(c.stepValue) * 1e-12 + 1e-12) << c.name;
        EXPECT_EQ(s.label->text(), c.text) << c.name;
        EXPECT_LE(s.label->value(), 1) << c.name << ": not rounded, kept within 0...1";
    }
}

TEST(StepParamLabel, RefusesWhatIsNotFiniteAndDragsByNormalizedSteps) {
    LabelStage<StepParamLabel> s;
    s.label->setStepRange({1, 16});
    s.label->setValue(0.5);
    for (double bad : {kNaN, kInf}) {
        s.label->setValue(bad);
        s.label->setLfoValue(bad);
    }
    s.label->setStepRange({5, 1});
    EXPECT_EQ(s.label->value(), 0.5);
    EXPECT_EQ(s.label->text(), "9");
    EXPECT_EQ(s.label->lfoValue(), 0);
    EXPECT_EQ(s.label->stepRange(), (ClosedRange<double>{1, 16}));

    // 0.05 is the drag threshold of normalized values: 10 points move 0.045.
    s.events.clear();
    // The value goes from 0.5 to 0.545, under the threshold, so a tap follows the drag report. The
    // next gesture starts at 0.545 and its 12 points move 0.054.
    const int id = s.stage.inject.touchDown({10, 15});
    s.stage.inject.touchMove(id, {20, 15});
    s.stage.inject.touchUp(id, {20, 15});
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[1], "tap 0.545");
    s.events.clear();
    const int again = s.stage.inject.touchDown({10, 15});
    s.stage.inject.touchMove(again, {22, 15});
    s.stage.inject.touchUp(again, {22, 15});
    EXPECT_EQ(s.events.size(), 1u) << "0.054 is a drag";
}

TEST(StepParamLabel, CarriesHiddenOverlayLabelsAndUpdatesTheIndicatorOnlyUnderAnLFO) {
    for (auto idiom : {UIUserInterfaceIdiom::pad, UIUserInterfaceIdiom::phone}) {
        // Made before the stage so that the label is built under this idiom and destroyed before
        // the scope ends.
        UIDeviceIdiomScope scope(idiom);
        LabelStage<StepParamLabel> s;
        const bool phone = idiom == UIUserInterfaceIdiom::phone;
        const auto& badge = s.label->lfoLabel();
        const auto& indicator = s.label->lfoIndicatorLabel();
        ASSERT_TRUE(badge && indicator);
        EXPECT_EQ(badge->superview(), s.label);
        EXPECT_EQ(badge->text(), "LFO");
        EXPECT_TRUE(badge->isHidden());
        EXPECT_TRUE(indicator->isHidden());
        EXPECT_EQ(badge->font().pointSize(), phone ? 8 : 9);
        EXPECT_EQ(badge->textColor(), UIColor(198 / 255.0, 227 / 255.0, 240 / 255.0));
        EXPECT_EQ(indicator->textColor(), UIColor(0.6833, 0.8229, 0.9198));
        EXPECT_EQ(indicator->font().pointSize(), phone ? s.label->font().pointSize() - 2 : s.label->font().pointSize());
        EXPECT_EQ(s.label->layer().borderWidth(), 2);
        EXPECT_EQ(s.label->valueRange(), (ClosedRange<double>{0, 1}));

        s.label->setLfoValue(1);
        s.label->updateLFOIndicator();
        EXPECT_EQ(indicator->text(), "") << "nothing changes while no LFO moves the parameter";
        s.label->setIsLFO(true);
        s.label->updateLFOIndicator();
        // An LFO value of 1 is the top of the default step range -24...24.
        EXPECT_EQ(indicator->text(), "24");
        EXPECT_EQ(s.label->stepValue(), 0) << "the label's own value stays";
    }
}

TEST(StepParamLabel, FittedFontSizeShrinksATextWiderThanTheLabel) {
    LabelStage<StepParamLabel> s;
    const CGFloat size = s.label->font().pointSize();
    EXPECT_EQ(s.label->fittedFontSize(), size) << "no text";
    s.label->setText("1");
    EXPECT_EQ(s.label->fittedFontSize(), size);
    s.label->setText("A text much wider than eighty points");
    const CGFloat width = NSStringDrawing::size(s.label->text(), NSTextAttributes{s.label->font()}).width;
    // The size shrinks by the ratio of the label's width, 80, to the text's width at full size.
    EXPECT_NEAR(s.label->fittedFontSize(), size * 80 / width, 1e-9);
}

TEST(StepParamLabel, TheOverlaysAreLaidOutByTheirConstraintsAndShowInTheSnapshot) {
    auto label = UIView::fromArchive<StepParamLabel>(NSCoder{{"frame", CGRect(10, 10, 80, 40)},
                                                             {"backgroundColor", UIColor(0.16, 0.16, 0.17)}});
    ASSERT_TRUE(label);
    label->setTextColor(UIColor(0.85, 0.85, 0.85));
    label->setTextAlignment(NSTextAlignment::center);
    label->setStepRange({1, 16});
    label->setValue(0.5);
    ui_test::Stage stage(label, CGRect(0, 0, 100, 60));
    // The comparison gives an empty string on a match. The overlays are still hidden in this
    // picture.
    EXPECT_EQ(controls_test::compareControlSnapshot(stage.window->snapshot(), "step_param_label"), "");

    label->lfoLabel()->setHidden(false);
    label->lfoIndicatorLabel()->setHidden(false);
    label->setIsLFO(true);
    label->setLfoValue(0.25);
    label->updateLFOIndicator();
    stage.window->displayIfNeeded();
    // Overlay frames are in the label's own coordinates, so 40 is the middle of its 80 points. The
    // indicator is centred too: 0.8 + 39.2 = 40 across and 10.8 + 9.2 = 20 down.
    const CGRect badge = label->lfoLabel()->frame();
    EXPECT_NEAR(badge.midX(), 40, 1e-9);
    EXPECT_NEAR(badge.minY(), 1, 1e-9);
    EXPECT_NEAR(badge.width(), 28, 1e-9);
    EXPECT_NEAR(badge.height(), label->lfoLabel()->intrinsicContentSize().height, 1e-9);
    EXPECT_TRUE(ui_test::near(label->lfoIndicatorLabel()->frame(), CGRect(0.8, 10.8, 78.4, 18.4), 1e-9));
    // 1 + 0.25 * 15 = 4.75, written as 5.
    EXPECT_EQ(label->lfoIndicatorLabel()->text(), "5");
    EXPECT_EQ(controls_test::compareControlSnapshot(stage.window->snapshot(), "step_param_label_lfo"), "");
}
