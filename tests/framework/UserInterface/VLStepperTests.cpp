/*
 * Presses the buttons of a stepper and a nudger and checks the values and touch events they
 * report. The stepper changes its value at the press itself, while the nudger moves only on clock
 * ticks: towards a limit while a button is held, then back to its stable value. StepperStage
 * serves both controls, replaces their callbacks with recorders and owns the virtual clock that
 * drives the ticks. Tests that count ticks first advance the clock by 0, which runs queued work
 * without moving time.
 */
#include "framework/UserInterface/VLNudger.hpp"
#include "framework/UserInterface/VLStepper.hpp"

#include "UserInterfaceTestSupport.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const CGRect kFrame(0, 0, 200, 100);

// A stepper or nudger in a laid-out window, pressed through the touch injector.
template <class T>
struct StepperStage {
    // The recording callback replaces the empty one given at creation. It captures this, so the
    // stage must not be copied or moved.
    explicit StepperStage(std::shared_ptr<T> control) : stepper(std::move(control)), stage(stepper, kFrame) {
        stepper->setCallback([this](double v) { reported.push_back(v); });
        stepper->setTouchBeganCallback([this] { events.push_back("began"); });
        stepper->setTouchEndedCallback([this] { events.push_back("ended"); });
        // The buttons get their frames from layout, and centreOf needs those frames to aim a
        // touch.
        stage.window->layoutIfNeeded();
    }
    CGPoint centreOf(const VLButton& button) const {
        // The injector takes window coordinates, so the button's frame is read in the window and
        // not in its row.
        const CGRect r = button.frameInWindow();
        return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    }
    void press(const VLButton& button) { stage.inject.tap(centreOf(button)); }
    // Leaves the finger down and returns the touch's id, which a later touchUp needs to release
    // the button.
    int hold(const VLButton& button) { return stage.inject.touchDown(centreOf(button)); }
    void ticks(int count) {
        // One glide step of the nudger takes 0.02 seconds, so each advance runs one step.
        for (int i = 0; i < count; ++i) clock.advance(0.02);
    }
    // Declared first and so destroyed last, after the control and its window. The control passed
    // to the constructor is already built when this clock starts.
    VirtualClock clock;
    std::vector<double> reported;
    std::vector<std::string> events;
    std::shared_ptr<T> stepper;
    ui_test::Stage stage;
};

std::shared_ptr<VLStepper> stepper(double value, double minimum = 0, double maximum = 1, double increment = 0.1) {
    return VLStepper::create("Octave", value, minimum, maximum, increment, kFrame, true, [](double) {});
}

std::shared_ptr<VLNudger> nudger(double value, double minimum = 0, double maximum = 1, double increment = 0.1) {
    return VLNudger::create("Nudge", value, minimum, maximum, increment, kFrame, true, [](double) {});
}

} // namespace

TEST(VLStepper, APressStepsTowardsItsEndWithoutPassingTheLimit) {
    struct Case {
        const char* name;
        double value;
        bool plus;
        int presses;
        std::vector<double> reported;
    };
    // A step past a limit is cut to it: 0.95 + 0.1 gives 1.0, and 0.05 - 0.1 gives 0. A press at
    // the limit still reports, hence 1.0 twice. A value that starts above the range, such as 1.3,
    // comes back to the maximum on a plus press.
    const Case cases[] = {
        {"up to the maximum and no further", 0.95, true, 2, {1.0, 1.0}},
        {"down to the minimum", 0.05, false, 1, {0}},
        {"above the maximum steps back to it", 1.3, true, 1, {1.0}},
    };
    for (const Case& c : cases) {
        StepperStage<VLStepper> s(stepper(c.value));
        for (int i = 0; i < c.presses; ++i) s.press(c.plus ? *s.stepper->plusButton() : *s.stepper->minusButton());
        ASSERT_EQ(s.reported.size(), c.reported.size()) << c.name;
        for (std::size_t i = 0; i < c.reported.size(); ++i) EXPECT_NEAR(s.reported[i], c.reported[i], 1e-12) << c.name;
        EXPECT_EQ(s.events.size(), 2u * static_cast<std::size_t>(c.presses)) << c.name << ": began and ended";
    }
}

TEST(VLStepper, TheValueLabelReadsTwoDecimalsAfterAPressAndTheShortFormAfterLayout) {
    StepperStage<VLStepper> s(stepper(0.5));
    s.press(*s.stepper->plusButton());
    EXPECT_NE(s.stepper->valueLabel()->text(), "0.60") << "the update is queued";
    // Advancing by 0 runs the queued label update without any time passing.
    s.clock.advance(0);
    EXPECT_EQ(s.stepper->valueLabel()->text(), "0.60");
    // Layout writes the label again in the short form. It has to be marked as needed first,
    // because layoutIfNeeded skips a view with no layout pending.
    s.stepper->setNeedsLayout();
    s.stepper->layoutIfNeeded();
    EXPECT_EQ(s.stepper->valueLabel()->text(), "0.6");
    EXPECT_EQ(s.stepper->label()->text(), "Octave");
    EXPECT_EQ(s.stepper->buttons()->arrangedSubviews(),
              (std::vector<std::shared_ptr<UIView>>{s.stepper->minusButton(), s.stepper->plusButton()}));
}

TEST(VLStepper, EachButtonAdvancesTheColourCycleTwiceAndKeepsTheFirst) {
    VLStylist& stylist = VLStylist::sharedInstance();
    VLStylist probe;
    // Brings the private stylist to the shared one's position, so the coming colours can be read
    // without moving the shared cycle.
    for (int i = 0; i < stylist.counter(); ++i) probe.nextColor();
    const UIColor plus = probe.nextColor();
    // Each button draws two colours and keeps the first, so this one is skipped: plus has the
    // first of the four and minus the third.
    probe.nextColor();
    const UIColor minus = probe.nextColor();
    // Created only after the probe has read the shared counter, since creating the buttons moves
    // that counter on.
    auto made = stepper(0.5);
    EXPECT_EQ(made->plusButton()->color(), plus);
    EXPECT_EQ(made->minusButton()->color(), minus);
}

TEST(VLStepper, TheDefaultCallbackLogsTheValue) {
    platform::CapturedLog log;
    auto made = VLStepper::create("S", 0.5, 0, 1, 0.1, kFrame, true, [](double) {});
    // A stepper made from a frame alone keeps the default callback, which is the one that logs.
    auto plain = UIView::create<VLStepper>(kFrame);
    plain->callback()(0.6);
    bool logged = false;
    for (const auto& m : log.messages()) logged |= m.find("VLStepper callback: 0.6") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(VLStepper, AnArchivedStepperShowsOnlyItsRowAndAFramedOneLaysOutNothing) {
    auto archived = UIView::fromArchive<VLStepper>(NSCoder{{"frame", kFrame}, {"text", std::string("Fine")}});
    ASSERT_NE(archived, nullptr);
    // The label exists but is not a subview, so only the row of buttons appears.
    EXPECT_EQ(archived->subviews(), (std::vector<std::shared_ptr<UIView>>{archived->buttons()}));
    EXPECT_NE(archived->label(), nullptr);

    // A stepper made from a frame has no buttons, so layout and drawing must cope with null ones
    // and add nothing.
    auto framed = UIView::create<VLStepper>(kFrame);
    framed->layoutSubviews();
    framed->draw(kFrame);
    EXPECT_TRUE(framed->subviews().empty());
    EXPECT_EQ(framed->plusButton(), nullptr);
}

TEST(VLNudger, AHeldButtonGlidesToTheLimitAndBackAfterRelease) {
    struct Case {
        const char* name;
        bool linear;
        std::vector<std::pair<int, double>> heldTicks;  // ticks since the press, value then
        double oneTickBack;
    };
    // Linear gliding adds 0.1 a tick and rests at 1.0 from tick 10. The accelerating values are
    // the squares of the linear ones: 0.5 squared is 0.25 at tick 5, and one tick back from the
    // top 0.9 squared is 0.81.
    const Case cases[] = {
        {"linear", true, {{1, 0.1}, {2, 0.2}, {3, 0.3}, {10, 1.0}, {12, 1.0}}, 0.9},
        {"accelerating", false, {{5, 0.25}, {10, 1.0}}, 0.81},
    };
    for (const Case& c : cases) {
        StepperStage<VLNudger> s(nudger(0));
        s.stepper->setLinear(c.linear);
        s.clock.advance(0);
        const int id = s.hold(*s.stepper->plusButton());
        int done = 0;
        for (const auto& [tick, value] : c.heldTicks) {
            // The tick numbers count from the press, so only the difference to the last checkpoint
            // is run.
            s.ticks(tick - done);
            done = tick;
            EXPECT_NEAR(s.stepper->currentValue(), value, 1e-9) << c.name << " after " << tick << " ticks";
        }
        s.stage.inject.touchUp(id, s.centreOf(*s.stepper->plusButton()));
        s.ticks(1);
        EXPECT_NEAR(s.stepper->currentValue(), c.oneTickBack, 1e-9) << c.name << ": one tick back";
        // The way back from 1.0 takes 10 ticks, so 20 more also show that the value comes to rest
        // at 0.
        s.ticks(20);
        EXPECT_NEAR(s.stepper->currentValue(), 0, 1e-9) << c.name << ": back at the stable value";
        for (std::size_t i = 1; i < s.reported.size(); ++i)
            EXPECT_NE(s.reported[i], s.reported[i - 1]) << c.name << ": only changes are reported";
    }
}

// From 0.95 a full increment would reach 1.05, past the maximum, so the nudger does not move at
// all. The stepper differs here: it cuts the step and goes to 1.0.
TEST(VLNudger, ALimitCloserThanOneIncrementHoldsTheValue) {
    StepperStage<VLNudger> s(nudger(0.95));
    s.clock.advance(0);
    s.hold(*s.stepper->plusButton());
    s.ticks(5);
    EXPECT_DOUBLE_EQ(s.stepper->currentValue(), 0.95);
    EXPECT_EQ(s.reported, (std::vector<double>{0.95})) << "only the first tick's report of the stable value";
}

TEST(VLNudger, SetStableShiftsTheLimitsAndTheNextTickReportsIt) {
    StepperStage<VLNudger> s(nudger(0, -1, 1));
    s.clock.advance(0);
    // Both limits move by the change of the stable value, here 0.5, which keeps their distance
    // from it. The current value stays at 0 until the next tick takes it to the new stable value.
    s.stepper->setStable(0.5);
    EXPECT_DOUBLE_EQ(s.stepper->minimum(), -0.5);
    EXPECT_DOUBLE_EQ(s.stepper->maximum(), 1.5);
    EXPECT_DOUBLE_EQ(s.stepper->currentValue(), 0);
    s.ticks(1);
    EXPECT_EQ(s.reported, (std::vector<double>{0.5}));
}

TEST(VLNudger, APressAndAReleaseEachReportTheirTouchTwice) {
    StepperStage<VLNudger> s(nudger(0));
    // The clock never advances in this test, so a tap yields touch events but no value.
    s.press(*s.stepper->minusButton());
    EXPECT_EQ(s.events, (std::vector<std::string>{"began", "began", "ended", "ended"}));
    EXPECT_TRUE(s.reported.empty()) << "the movement comes from the ticks";
}

TEST(VLNudger, ItsFirstTickReportsTheStableValue) {
    StepperStage<VLNudger> s(nudger(0.7));
    s.clock.advance(0);
    s.ticks(1);
    EXPECT_EQ(s.reported, (std::vector<double>{0.7}));
}

// An increment of 0 gives no steps to glide over, so the first tick after a press goes straight to
// the limit. The further ticks change nothing and report nothing, which leaves three reports:
// stable, limit, stable.
TEST(VLNudger, AZeroIncrementJumpsToTheLimitAndBackWithoutGliding) {
    StepperStage<VLNudger> s(nudger(0.5, 0, 1, 0));
    s.stepper->setLinear(false);
    s.clock.advance(0);
    s.ticks(1);
    const int id = s.hold(*s.stepper->plusButton());
    s.ticks(3);
    EXPECT_DOUBLE_EQ(s.stepper->currentValue(), 1);
    s.stage.inject.touchUp(id, s.centreOf(*s.stepper->plusButton()));
    s.ticks(3);
    EXPECT_DOUBLE_EQ(s.stepper->currentValue(), 0.5);
    EXPECT_EQ(s.reported, (std::vector<double>{0.5, 1, 0.5}));
}

TEST(VLNudger, TheGlideTimerEndsWithTheNudger) {
    VirtualClock clock;
    int reports = 0;
    std::weak_ptr<VLNudger> weak;
    {
        auto made = VLNudger::create("N", 0.7, 0, 1, 0.1, kFrame, true, [&](double) { ++reports; });
        weak = made;
        // This spans two ticks of 0.02 but gives one report, because the second finds the value
        // unchanged.
        clock.advance(0.05);
        EXPECT_EQ(reports, 1);
    }
    // Time runs on after the last owner has gone: a timer still firing would raise the count, and
    // one holding the nudger would keep the weak pointer alive.
    clock.advance(0.1);
    EXPECT_TRUE(weak.expired()) << "the timer does not keep the nudger";
    EXPECT_EQ(reports, 1);
}

TEST(VLStepper, ARowOfStepperAndNudgerMatchesItsReference) {
    VirtualClock clock;
    auto row = UIView::create(CGRect(0, 0, 320, 100));
    auto step = VLStepper::create("Coarse", 0.25, 0, 1, 0.1, CGRect(0, 0, 150, 90), true, [](double) {});
    auto nudge = VLNudger::create("Nudge", 0.5, 0, 1, 0.1, CGRect(0, 0, 150, 90), true, [](double) {});
    // The stylist's cycle is shared by every test: fixed colours keep the image stable.
    for (const auto& button : {step->plusButton(), step->minusButton(), nudge->plusButton(), nudge->minusButton()}) {
        button->setColor(UIColor(0.14, 0.43, 0.73));
        button->setHighlightedColor(UIColor(0.03, 0.32, 0.62));
    }
    step->setFrame(CGRect(5, 5, 150, 90));
    nudge->setFrame(CGRect(165, 5, 150, 90));
    row->addSubview(step);
    row->addSubview(nudge);
    ui_test::Stage stage(row, CGRect(0, 0, 320, 100));
    stage.window->layoutIfNeeded();
    const CGRect plus = nudge->plusButton()->frameInWindow();
    // The touch is not released, so the picture shows the nudger held and four ticks into its
    // movement.
    stage.inject.touchDown({plus.origin.x + plus.size.width / 2, plus.origin.y + plus.size.height / 2});
    for (int i = 0; i < 4; ++i) clock.advance(0.02);
    const std::string failure = ui_test::compareSnapshot(stage.window->snapshot(), "stepper_and_held_nudger");
    EXPECT_TRUE(failure.empty()) << failure;
}
