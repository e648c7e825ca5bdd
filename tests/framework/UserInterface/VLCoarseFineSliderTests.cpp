/*
 * Checks how a slider, two steppers and, in the tweaker, a nudger keep one value in step.
 * ControlStage hosts either control, sends taps to its parts and records each report beside the
 * value held at that moment. Time is virtual: label text and nudger reports appear only when a
 * case advances the clock, so advance(0) runs work that is already due and ticks() moves on in
 * small steps. Several tweaker cases let the first tick pass before acting, because that tick
 * itself reports the stable value.
 */
#include "framework/UserInterface/VLCoarseFineSlider.hpp"
#include "framework/UserInterface/VLTweaker.hpp"

#include "UserInterfaceTestSupport.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const CGRect kFrame(0, 0, 320, 160);

// A control in a laid-out window that records its reports, with the value it held
// when each callback ran.
template <class T>
struct ControlStage {
    ControlStage() : control(UIView::create<T>(kFrame)), stage(control, kFrame) {
        control->setCallback([this](double v) {
            reported.push_back(v);
            events.push_back("value");
            heldDuringCallback.push_back(control->currentValue());
        });
        control->setTouchBeganCallback([this] { events.push_back("began"); });
        control->setTouchEndedCallback([this] { events.push_back("ended"); });
        // Taps are aimed at frames in window coordinates, so the parts must be laid out before
        // centreOf or slideTo is used.
        stage.window->layoutIfNeeded();
    }
    CGPoint centreOf(const UIView& view) const {
        const CGRect r = view.frameInWindow();
        return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    }
    void press(const UIView& button) { stage.inject.tap(centreOf(button)); }
    // Drags the slider to the normalised position `val`.
    void slideTo(double val) {
        const VLSlider& slider = *control->slider();
        const CGRect r = slider.frameInWindow();
        const double half = 11.5;
        const double x = r.origin.x + half + val * (r.size.width - half);
        stage.inject.tap({x, r.origin.y + r.size.height / 2});
    }
    // Advances in separate steps of 0.02 instead of one jump, so a count of 15 covers 0.3 in 15
    // calls.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) clock.advance(0.02);
    }
    VirtualClock clock;
    std::vector<double> reported, heldDuringCallback;
    std::vector<std::string> events;
    std::shared_ptr<T> control;
    ui_test::Stage stage;
};

} // namespace

TEST(VLCoarseFineSlider, ANewControlStartsAtOneInMinusTwoToTwoWithAnEmptyValueText) {
    ControlStage<VLCoarseFineSlider> s;
    auto& c = *s.control;
    EXPECT_EQ(c.slider()->range(), (ClosedRange<double>{-2, 2}));
    EXPECT_DOUBLE_EQ(c.slider()->value(), 1);
    EXPECT_DOUBLE_EQ(c.coarseStepper()->currentValue(), 1);
    EXPECT_DOUBLE_EQ(c.fineStepper()->currentValue(), 1);
    EXPECT_DOUBLE_EQ(c.coarseStepper()->increment(), 1);
    EXPECT_DOUBLE_EQ(c.fineStepper()->increment(), 0.1);
    EXPECT_EQ(c.nameLabel()->text(), "CoarseFineSlider");
    // Running the due work shows that the text is empty because no value has been set, not because
    // an update is still waiting.
    s.clock.advance(0);
    EXPECT_EQ(c.valueLabel()->text(), "");
    EXPECT_EQ(c.buttons()->arrangedSubviews(),
              (std::vector<std::shared_ptr<UIView>>{c.coarseStepper(), c.fineStepper()}));
}

TEST(VLCoarseFineSlider, SettingTheValueChangesOnlyTheTextOneTurnLaterAndResetMovesEverything) {
    ControlStage<VLCoarseFineSlider> s;
    auto& c = *s.control;
    c.setCurrentValue(0.5);
    // The text is written on a later turn of the clock, so right after the call both label and
    // slider still show their old state.
    EXPECT_EQ(c.valueLabel()->text(), "");
    EXPECT_DOUBLE_EQ(c.slider()->value(), 1);
    s.clock.advance(0);
    EXPECT_EQ(c.valueLabel()->text(), "0.500");
    EXPECT_DOUBLE_EQ(c.coarseStepper()->currentValue(), 1) << "a layout moves only the slider";
    // Unlike setCurrentValue, reset moves the slider and both steppers as well, yet the callback
    // stays silent.
    c.reset(-1.25);
    s.clock.advance(0);
    EXPECT_EQ(c.valueLabel()->text(), "-1.250");
    EXPECT_DOUBLE_EQ(c.slider()->value(), -1.25);
    EXPECT_DOUBLE_EQ(c.coarseStepper()->currentValue(), -1.25);
    EXPECT_DOUBLE_EQ(c.fineStepper()->currentValue(), -1.25);
    EXPECT_TRUE(s.reported.empty()) << "reset reports nothing";
}

TEST(VLCoarseFineSlider, EachUserActionReportsOnceBeforeItsTouchAndTheOthersFollow) {
    ControlStage<VLCoarseFineSlider> s;
    auto& c = *s.control;
    s.press(*c.fineStepper()->plusButton());
    // One fine step from the start: 1 + 0.1 = 1.1. The callback is handed the new value while
    // currentValue() still returns 1, so a handler must use its argument.
    EXPECT_EQ(s.reported, (std::vector<double>{1.1}));
    EXPECT_EQ(s.heldDuringCallback, (std::vector<double>{1})) << "the callback runs before the value changes";
    EXPECT_EQ(s.events, (std::vector<std::string>{"value", "began", "ended"}));
    EXPECT_DOUBLE_EQ(c.currentValue(), 1.1);
    EXPECT_DOUBLE_EQ(c.coarseStepper()->currentValue(), 1.1);
    EXPECT_DOUBLE_EQ(c.slider()->value(), 1.1);

    s.press(*c.coarseStepper()->plusButton());
    s.press(*c.coarseStepper()->plusButton());
    // The first coarse press would give 1.1 + 1 = 2.1 and stops at 2; the second has nowhere to go
    // but still reports, which makes three reports with the fine press.
    EXPECT_DOUBLE_EQ(s.reported.back(), 2) << "at the limit the unchanged value is still reported";
    EXPECT_EQ(s.reported.size(), 3u);

    s.slideTo(0.5);
    ASSERT_EQ(s.reported.size(), 4u);
    EXPECT_NEAR(s.reported.back(), 0, 1e-9);
    EXPECT_NEAR(c.coarseStepper()->currentValue(), 0, 1e-9);
    EXPECT_NEAR(c.fineStepper()->currentValue(), 0, 1e-9);
}

TEST(VLCoarseFineSlider, NewLimitsClampNothingAndAPressThenStopsAtThem) {
    ControlStage<VLCoarseFineSlider> s;
    auto& c = *s.control;
    EXPECT_TRUE(c.setMaximum(0.5));
    // The held value of 1 now lies above the maximum of 0.5 and stays there until the next action.
    EXPECT_DOUBLE_EQ(c.currentValue(), 1);
    EXPECT_DOUBLE_EQ(c.coarseStepper()->currentValue(), 1);
    EXPECT_EQ(c.slider()->range(), (ClosedRange<double>{-2, 0.5}));
    s.press(*c.coarseStepper()->plusButton());
    // A plus press can lower the value here: 1 + 1 = 2 is cut to the new maximum of 0.5.
    EXPECT_DOUBLE_EQ(s.reported.back(), 0.5);
    c.setCoarseIncrement(0.25);
    EXPECT_DOUBLE_EQ(c.coarseStepper()->increment(), 0.25);
}

TEST(VLCoarseFineSlider, AMinimumAboveTheMaximumIsRefusedLoggedAndTheRangeStays) {
    // Declared before the control so that it captures whatever is logged while the control exists.
    platform::CapturedLog log;
    ControlStage<VLCoarseFineSlider> s;
    auto& c = *s.control;
    // Each call would cross the other limit: 3 lies above the maximum of 2, and -2.5 below the
    // minimum of -2. The false result and the log line are the signs of refusal; the old range
    // stays in the control, slider and stepper.
    EXPECT_FALSE(c.setMinimum(3));
    EXPECT_FALSE(c.setMaximum(-2.5));
    EXPECT_DOUBLE_EQ(c.minimum(), -2);
    EXPECT_DOUBLE_EQ(c.maximum(), 2);
    EXPECT_EQ(c.slider()->range(), (ClosedRange<double>{-2, 2}));
    EXPECT_DOUBLE_EQ(c.coarseStepper()->minimum(), -2);
    std::size_t refusals = 0;
    // Adding the bool counts matching messages, so the two refusals must log once each.
    for (const auto& m : log.messages()) refusals += m.find("is not formed") != std::string::npos;
    EXPECT_EQ(refusals, 2u);
}

TEST(VLCoarseFineSlider, LateReportsOfASubControlDoNothingOnceTheControlIsGone) {
    VirtualClock clock;
    std::shared_ptr<VLStepper> coarse;
    {
        auto control = UIView::create<VLCoarseFineSlider>(kFrame);
        // This pointer keeps the stepper alive after its owner is destroyed at the end of the
        // block, so its callbacks can still be called.
        coarse = control->coarseStepper();
        clock.advance(0);
    }
    coarse->callback()(0.5);
    coarse->touchBeganCallback()();
    // Reaching this point is the whole check: a callback that used the destroyed control could
    // crash before it.
    SUCCEED();
}

TEST(VLCoarseFineSlider, TheDefaultCallbackLogsTheValue) {
    platform::CapturedLog log;
    auto control = UIView::create<VLCoarseFineSlider>(kFrame);
    control->callback()(1);
    bool logged = false;
    // The spelling has to match the logged text as it stands. A substring search tolerates a
    // prefix or further digits.
    for (const auto& m : log.messages()) logged |= m.find("Course fine slider: 1.0") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(VLTweaker, ANewTweakerHasItsNameAndARowOfThreeFineSteppingControls) {
    ControlStage<VLTweaker> s;
    auto& t = *s.control;
    EXPECT_EQ(t.name(), "Tweaker");
    const auto& row = t.buttons()->arrangedSubviews();
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(t.coarseStepper()->text(), "Coarse");
    EXPECT_EQ(t.fineStepper()->text(), "Fine");
    EXPECT_EQ(t.nudger()->text(), "Nudge");
    EXPECT_EQ(row[2], t.nudger());
    // These steps replace the 1 and 0.1 of the plain coarse and fine control.
    EXPECT_DOUBLE_EQ(t.coarseStepper()->increment(), 0.01);
    EXPECT_DOUBLE_EQ(t.fineStepper()->increment(), 0.001);
    EXPECT_FALSE(t.nudger()->linear());
}

TEST(VLTweaker, TheSliderMovesTheStableValueAndTheNudgerReportsItAgainAtItsNextTick) {
    ControlStage<VLTweaker> s;
    auto& t = *s.control;
    s.clock.advance(0);
    s.ticks(1);
    EXPECT_EQ(s.reported, (std::vector<double>{1})) << "the first tick reports the stable value";
    s.slideTo(0.625);
    ASSERT_EQ(s.reported.size(), 2u);
    EXPECT_NEAR(s.reported[1], 0.5, 1e-9);
    EXPECT_NEAR(t.coarseStepper()->currentValue(), 0.5, 1e-9);
    EXPECT_NEAR(t.nudger()->originalValue(), 0.5, 1e-9);
    // The nudger's limits travel with the stable value. They keep the offsets of the start, -2 - 1
    // = -3 and 2 - 1 = 1, so around 0.5 they become -2.5 and 1.5.
    EXPECT_NEAR(t.nudger()->minimum(), -2.5, 1e-9);
    EXPECT_NEAR(t.nudger()->maximum(), 1.5, 1e-9);
    s.ticks(1);
    ASSERT_EQ(s.reported.size(), 3u);
    EXPECT_NEAR(s.reported[2], 0.5, 1e-9);
}

TEST(VLTweaker, ACoarsePressStepsByAHundredthAndTheOthersFollow) {
    ControlStage<VLTweaker> s;
    auto& t = *s.control;
    s.press(*t.coarseStepper()->plusButton());
    EXPECT_NEAR(s.reported.back(), 1.01, 1e-12);
    EXPECT_NEAR(t.fineStepper()->currentValue(), 1.01, 1e-12);
    EXPECT_NEAR(t.nudger()->originalValue(), 1.01, 1e-12);
    EXPECT_NEAR(t.slider()->value(), 1.01, 1e-12);
}

TEST(VLTweaker, AHeldNudgeRisesAlongTheCurveToItsReachAndGlidesBack) {
    ControlStage<VLTweaker> s;
    auto& t = *s.control;
    s.clock.advance(0);
    s.ticks(1);
    const int id = s.stage.inject.touchDown(s.centreOf(*t.nudger()->plusButton()));
    s.ticks(15);
    // The reach above the stable value is 1, and 15 * 0.0666 = 0.999, so the value ends just short
    // of 2.
    EXPECT_NEAR(t.currentValue(), 1 + 0.999, 1e-9) << "15 increments of 0.0666 after 15 ticks";
    EXPECT_NEAR(t.slider()->value(), 1.999, 1e-9);
    EXPECT_DOUBLE_EQ(t.coarseStepper()->currentValue(), 1) << "the steppers keep the stable value";
    // The comparison starts with the third report against the second; the first pair is left out
    // and may be equal.
    for (std::size_t i = 2; i < s.reported.size(); ++i) EXPECT_GT(s.reported[i], s.reported[i - 1]);
    s.stage.inject.touchUp(id, s.centreOf(*t.nudger()->plusButton()));
    // After the release the value returns over the following ticks instead of at once, so time
    // must pass before it is back at the stable 1.
    s.ticks(15);
    EXPECT_NEAR(t.currentValue(), 1, 1e-9);
}

TEST(VLTweaker, SetStableMovesTheStepperAndNudgerButTheValueOnlyAtTheNextTick) {
    ControlStage<VLTweaker> s;
    auto& t = *s.control;
    s.clock.advance(0);
    s.ticks(1);
    t.setStable(0.2);
    EXPECT_DOUBLE_EQ(t.coarseStepper()->currentValue(), 0.2);
    EXPECT_DOUBLE_EQ(t.nudger()->originalValue(), 0.2);
    // setStable gives the new value to the stepper and nudger at once, but currentValue and the
    // slider wait for the nudger's report. Code that reads currentValue right after the call still
    // gets 1.
    EXPECT_DOUBLE_EQ(t.currentValue(), 1);
    EXPECT_DOUBLE_EQ(t.slider()->value(), 1);
    s.ticks(1);
    EXPECT_DOUBLE_EQ(s.reported.back(), 0.2);
    EXPECT_DOUBLE_EQ(t.currentValue(), 0.2);
    EXPECT_DOUBLE_EQ(t.slider()->value(), 0.2);
}

TEST(VLTweaker, ANewMaximumReachesSliderAndSteppersButNotTheNudger) {
    ControlStage<VLTweaker> s;
    auto& t = *s.control;
    t.setMaximum(10);
    EXPECT_EQ(t.slider()->range(), (ClosedRange<double>{-2, 10}));
    EXPECT_DOUBLE_EQ(t.coarseStepper()->maximum(), 10);
    // The nudger still reaches 1 above its original value, so it stops at 2 although the slider
    // now runs to 10.
    EXPECT_NEAR(t.nudger()->maximum() - t.nudger()->originalValue(), 1, 1e-12);
}

TEST(VLTweaker, ATweakerAndACoarseFineSliderMatchTheirReferences) {
    struct Case {
        const char* name;
        bool tweaker;
    };
    for (const Case& c : {Case{"coarse_fine_slider", false}, Case{"tweaker", true}}) {
        VirtualClock clock;
        std::shared_ptr<VLCoarseFineSlider> control = c.tweaker ? std::static_pointer_cast<VLCoarseFineSlider>(
                                                                      UIView::create<VLTweaker>(kFrame))
                                                                : UIView::create<VLCoarseFineSlider>(kFrame);
        control->slider()->setColor(UIColor(0.93, 0.26, 0.4));
        for (const auto& view : control->buttons()->arrangedSubviews()) {
            // The cast is unchecked and relies on each view in the row being a VLStepper, the
            // tweaker's nudger included. Another kind of view there would be undefined behaviour.
            auto& stepper = static_cast<VLStepper&>(*view);
            for (const auto& button : {stepper.plusButton(), stepper.minusButton()}) {
                // Both colours are fixed because setting the normal colour does not update the
                // held one, and the picture must not depend on the colours given at creation.
                button->setColor(UIColor(0.14, 0.43, 0.73));
                button->setHighlightedColor(UIColor(0.03, 0.32, 0.62));
            }
        }
        ui_test::Stage stage(control, kFrame);
        control->reset(0.75);
        // Lets the text update queued by reset run before the layout and the picture.
        clock.advance(0.01);
        stage.window->layoutIfNeeded();
        const std::string failure = ui_test::compareSnapshot(stage.window->snapshot(), c.name);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}
