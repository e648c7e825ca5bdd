/*
 * Checks the sequencer panel against a real conductor and its engine, once for each deliverable.
 * Tests act through injected taps, direct calls on the panel or posted beat notifications, then
 * drain the queued work and read the result from parameters, engine fields or views. Parameters
 * hold normalized values from 0 to 1, while the engine's sequencer holds step counts and
 * semitones, so many expectations convert between the two. Some tests write engine fields
 * directly, to set up states without going through a control.
 */
#include "BindingChecks.hpp"

#include "app/Audio/NotificationNames.hpp"
#include "app/controls/SeqToggleSwitch.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/LockedNoticeController.hpp"
#include "app/panels/PanelViews.hpp"
#include "app/panels/SeqController.hpp"
#include "app/panels/PanelScenes.hpp"

#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIStoryboard.hpp"

using P = BaseParameter;

namespace {

// Holds the panel in a headless window, with the injector aimed at the same window so that taps
// reach the panel's views by position.
class SeqPanel : public PanelFixture {
public:
    std::shared_ptr<SeqController> shown() {
        registerPanelStoryboards();
        auto panel = UIStoryboard::named("SeqPanel")->instantiateViewController<SeqController>("SeqController");
        panel->conductor = conductor;
        // Set before the panel appears, so that the first-run tips do not come up over the
        // controls. The test of the tips builds its panel by hand for this reason.
        panel->didShowTips = true;
        window = UIWindow::headless(CGRect(0, 0, 1024, 400));
        inject.emplace(window);
        panel->view()->setFrame(window->bounds());
        window->addSubview(panel->view());
        appear(*panel);
        return panel;
    }
    // A reference to the live engine state: writing to it changes the sequencer without passing
    // through the parameter tree.
    OrbelSequencer& seq() { return conductor->instrument->seq; }
    // Posts a sequencer notification and runs the work it queues. An empty position leaves the key
    // out of the info altogether, and an empty object stands for this conductor's uid, so a test
    // names an object only to play another sender. Integer positions are passed as std::int64_t
    // because std::any keeps the exact type.
    void beat(const std::string& name, std::any position, std::any object = {}) {
        NotificationUserInfo info;
        if (position.has_value()) info["beatPosition"] = std::move(position);
        post(name, object.has_value() ? object : std::any(uid()), info);
        drain();
    }
    static bool outlined(const SeqToggleSwitch& toggle) { return toggle.layer().borderWidth() == 2; }
};

// Pairs each control with its parameter: 5 single controls, 16 offset labels and 16 step toggles,
// 37 in all. The trailing number, where given, equals half of one step of the parameter: 1/96 is
// half a semitone's 1/48, and 1/30 is half of the 1/15 between two step counts.
std::vector<Binding<SeqController>> seqBindings() {
    std::vector<Binding<SeqController>> list{
        {"seqEnableToggle", [](SeqController& p) { return std::static_pointer_cast<UIView>(p.seqEnableToggle.lock()); }, P::seqEnable},
        {"seqDivisionKnob", [](SeqController& p) { return std::static_pointer_cast<UIView>(p.seqDivisionKnob.lock()); }, P::seqDivision, 1.0 / 32},
        {"seqGateKnob", [](SeqController& p) { return std::static_pointer_cast<UIView>(p.seqGateKnob.lock()); }, P::seqGate},
        {"seqStepsStepper", [](SeqController& p) { return std::static_pointer_cast<UIView>(p.seqStepsStepper.lock()); }, P::seqTotalSteps, 1.0 / 30},
        {"seqDestinationStepper", [](SeqController& p) { return std::static_pointer_cast<UIView>(p.seqDestinationStepper.lock()); }, P::seqDestination, 0.25},
    };
    static const char* labels[16] = {"step1ParamLabel", "step2ParamLabel", "step3ParamLabel", "step4ParamLabel",
                                     "step5ParamLabel", "step6ParamLabel", "step7ParamLabel", "step8ParamLabel",
                                     "step9ParamLabel", "step10ParamLabel", "step11ParamLabel", "step12ParamLabel",
                                     "step13ParamLabel", "step14ParamLabel", "step15ParamLabel", "step16ParamLabel"};
    static const char* toggles[16] = {"step1ToggleSwitch", "step2ToggleSwitch", "step3ToggleSwitch", "step4ToggleSwitch",
                                      "step5ToggleSwitch", "step6ToggleSwitch", "step7ToggleSwitch", "step8ToggleSwitch",
                                      "step9ToggleSwitch", "step10ToggleSwitch", "step11ToggleSwitch", "step12ToggleSwitch",
                                      "step13ToggleSwitch", "step14ToggleSwitch", "step15ToggleSwitch", "step16ToggleSwitch"};
    // Index i picks the name, the outlet and the parameter alike, which relies on the 16 offset
    // parameters having consecutive raw values in step order. The lambda captures i by value,
    // since it runs after the loop has ended.
    for (int i = 0; i < 16; ++i)
        list.push_back({labels[i], [i](SeqController& p) { return std::static_pointer_cast<UIView>(p.stepParamLabelOutlets[i].lock()); },
                        static_cast<P>(rawValue(P::seqStep1Offset) + i), 1.0 / 96});
    for (int i = 0; i < 16; ++i)
        list.push_back({toggles[i], [i](SeqController& p) { return std::static_pointer_cast<UIView>(p.stepToggleSwitchOutlets[i].lock()); },
                        static_cast<P>(rawValue(P::seqStep1Toggle) + i)});
    return list;
}

// Maps -24 to 24 semitones onto 0 to 1: -24 gives 0, 0 gives 0.5 and 7 gives 31/48. One semitone
// is 1/48.
double normalizedOffset(double semitones) { return (semitones + 24) / 48; }

} // namespace

TEST_P(SeqPanel, EveryControlEditsItsParameterAndFollowsItBack) {
    auto panel = shown();
    // The count matches the length of seqBindings(), so a control bound without an entry there
    // makes this fail.
    ASSERT_EQ(panel->boundControls().size(), 37u);
    checkBindingsBothWays(*this, *panel, seqBindings());
}

TEST_P(SeqPanel, TheViewsCarryTheirStepTags) {
    auto panel = shown();
    // Tags are a hundred per kind plus the step counted from 1: 200 for toggles, 300 for plus, 400
    // for minus and 500 for the offset labels. The panel's own arrays count from 0, hence n - 1.
    for (int n = 1; n <= 16; ++n) {
        EXPECT_TRUE(std::dynamic_pointer_cast<SeqToggleSwitch>(panel->view()->viewWithTag(200 + n))) << n;
        EXPECT_TRUE(std::dynamic_pointer_cast<UIButton>(panel->view()->viewWithTag(300 + n))) << n;
        EXPECT_TRUE(std::dynamic_pointer_cast<UIButton>(panel->view()->viewWithTag(400 + n))) << n;
        EXPECT_EQ(panel->view()->viewWithTag(500 + n), panel->stepParamLabels[static_cast<std::size_t>(n - 1)]) << n;
    }
    EXPECT_EQ(panel->stepToggles.size(), 16u);
}

TEST_P(SeqPanel, TheSteppersWrapTheDestinationAndHoldTheStepsAndOffsetsInTheirRanges) {
    auto panel = shown();
    // Goes through the real button under the tag, so the button's wiring to its step is tested
    // along with the arithmetic.
    const auto press = [&](int tag) {
        inject->tap(middleOf(*panel->view()->viewWithTag(tag)));
        drain();
    };
    // Step counts are stored as (n - 1) / 15, so 8 steps are 7/15 and one fewer is 6/15. The
    // destination wraps at its ends, whereas step counts and offsets stop at theirs.
    struct Case {
        const char* name;
        P parameter;
        float start;
        std::function<void()> action;
        float expected;
    } cases[] = {
        {"minus on Both gives Layer 2", P::seqDestination, 0, [&] { panel->minusDestinationTouchDown(); }, 1},
        {"plus on Layer 2 gives Both", P::seqDestination, 1, [&] { panel->plusDestinationTouchDown(); }, 0},
        {"plus at 16 steps stays", P::seqTotalSteps, 1, [&] { panel->plusTotalStepsTouchDown(); }, 1},
        {"minus at 1 step stays", P::seqTotalSteps, 0, [&] { panel->minusTotalStepsTouchDown(); }, 0},
        {"minus at 8 steps gives 7", P::seqTotalSteps, 7.0f / 15, [&] { panel->minusTotalStepsTouchDown(); }, 6.0f / 15},
        {"plus on an offset of 24 stays", P::seqStep3Offset, 1, [&] { press(303); }, 1},
        {"minus on an offset of -24 stays", P::seqStep3Offset, 0, [&] { press(403); }, 0},
        {"plus on step 16's offset of 0 gives 1", P::seqStep16Offset, 0.5, [&] { press(316); }, 25.0f / 48},
    };
    for (const Case& c : cases) {
        // Each case sets its own start value, so the order of the cases does not matter.
        setThroughTree(c.parameter, c.start);
        c.action();
        drain();
        EXPECT_NEAR(param(c.parameter)->value(), c.expected, 1e-6) << c.name;
    }
}

TEST_P(SeqPanel, ATypedOffsetCountsOnlyAsAFiniteDecimalAndIsClamped) {
    auto panel = shown();
    // A case without semitones must be rejected. The whole text has to be a number, so a leading
    // space or a trailing letter disqualifies it, and so do nan and inf. Accepted numbers are
    // clamped: 30 becomes 24 and -100 becomes -24.
    struct Case {
        const char* text;
        std::optional<double> semitones;
    } cases[] = {
        {"30", 24}, {"-5", -5}, {"2.5", 2.5}, {"-100", -24}, {" 3", std::nullopt}, {"3x", std::nullopt},
        {"", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        // Starts from an offset of 0, which explains the placeholder "0" below and makes a
        // rejected text visible as an unchanged 0.5.
        setThroughTree(P::seqStep2Offset, 0.5f);
        // The argument counts steps from 0 and the title from 1, so 1 opens the entry for step 2.
        panel->showStepValueEntry(1);
        auto alert = std::dynamic_pointer_cast<UIAlertController>(panel->presentedViewController());
        ASSERT_TRUE(alert) << c.text;
        EXPECT_EQ(alert->title(), "Step 2 (semi-tone):");
        EXPECT_EQ(alert->message(), "-24 to 24");
        ASSERT_EQ(alert->textFields().size(), 1u);
        EXPECT_EQ(alert->textFields()[0]->placeholder(), "0");
        EXPECT_EQ(alert->textFields()[0]->keyboardType(), UIKeyboardType::numberPad);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), "Done");
        alert->textFields()[0]->setText(c.text);
        alert->choose(0);
        drain();
        // The engine keeps whole semitones: a fractional offset lands on a neighbour.
        const double expected = c.semitones ? normalizedOffset(*c.semitones) : 0.5;
        // The tolerance is half a semitone: 2.5 is 26.5/48, and its neighbours 26/48 and 27/48
        // both lie 1/96 away. The extra 1e-6 absorbs float rounding.
        EXPECT_NEAR(param(P::seqStep2Offset)->value(), expected, 1.0 / 96 + 1e-6) << '"' << c.text << '"';
    }
}

TEST_P(SeqPanel, TheEntryShowsTheEnginesOffsetTruncatedAsItsPlaceholder) {
    auto panel = shown();
    // Written straight into the engine, because the fraction must survive for the test. Truncation
    // toward zero gives -3, where rounding or flooring would give -4.
    seq().stepOffset[4] = -3.7;
    inject->tap(middleOf(*panel->stepParamLabels[4]));
    drain();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(panel->presentedViewController());
    ASSERT_TRUE(alert) << "a tap on an offset label opens the entry";
    EXPECT_EQ(alert->title(), "Step 5 (semi-tone):");
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "-3");
}

TEST_P(SeqPanel, ResetSwitchesEveryStepOnAndRestoresTheDefaults) {
    auto panel = shown();
    // Moves the toggles and offsets off their defaults first, so that a reset that does nothing
    // cannot pass.
    for (int i = 0; i < 16; ++i) {
        setThroughTree(static_cast<P>(rawValue(P::seqStep1Toggle) + i), 0);
        setThroughTree(static_cast<P>(rawValue(P::seqStep1Offset) + i), 0.9f);
    }
    setThroughTree(P::seqTotalSteps, 0.2f);
    setThroughTree(P::seqDestination, 1);
    panel->resetTapped();
    drain();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(param(static_cast<P>(rawValue(P::seqStep1Toggle) + i))->value(), 1) << i;
        // The engine is checked beside the parameter, since a toggle that changed only its
        // parameter would still leave the step silent.
        EXPECT_EQ(seq().isStepOn[static_cast<std::size_t>(i)], 1) << i;
        EXPECT_FLOAT_EQ(param(static_cast<P>(rawValue(P::seqStep1Offset) + i))->value(), 0.5f) << i;
    }
    EXPECT_EQ(param(P::seqTotalSteps)->value(), 1);
    EXPECT_EQ(param(P::seqDestination)->value(), 0);
    EXPECT_EQ(param(P::seqGate)->value(), 1);
    // 0.7 lies between sixteenths, and the nearest is 11/16 = 0.6875. That is 0.0125 away, within
    // the half step of 1/32.
    EXPECT_NEAR(param(P::seqDivision)->value(), 0.7, 1.0 / 32) << "the engine keeps sixteenths";
}

TEST_P(SeqPanel, BeatsOutlineThePlayedStepAndLightThePassedLabelWhileFreeRunning) {
    auto panel = shown();
    seq().steps = 8;
    beat(NotificationName::sequencerBeatOn, std::int64_t{3});
    // Positions count from 1, so position 3 outlines index 2. The loop also checks that the other
    // 15 toggles have no outline.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(outlined(*panel->stepToggles[static_cast<std::size_t>(i)]), i == 2) << i;
    // Position 0 wraps to the end of the sequence, index 7 with 8 steps, and the earlier outline
    // must go.
    beat(NotificationName::sequencerBeatOn, std::int64_t{0});
    EXPECT_TRUE(outlined(*panel->stepToggles[7])) << "position 0 is the last of 8 steps";
    EXPECT_FALSE(outlined(*panel->stepToggles[2]));

    struct Bad {
        const char* name;
        std::any position;
        std::any object;
    } bad[] = {
        {"a position that is no integer", 3.0, {}},
        {"no position", std::any(), {}},
        {"another instrument", std::int64_t{5}, std::string("another")},
        {"a position past the 16 steps", std::int64_t{40}, {}},
        {"a negative position", std::int64_t{-7}, {}},
    };
    // These beats must be ignored, so the outline left on index 7 by the last valid beat has to
    // survive each of them.
    for (const Bad& b : bad) {
        beat(NotificationName::sequencerBeatOn, b.position, b.object);
        EXPECT_TRUE(outlined(*panel->stepToggles[7])) << b.name;
    }

    auto label = panel->stepParamLabels[4];
    // With the sequencer not yet free-running, the passed label must keep its resting colour.
    beat(NotificationName::sequencerBeat, std::int64_t{5});
    EXPECT_EQ(label->backgroundColor(), UIColor(34 / 255.0, 34 / 255.0, 36 / 255.0)) << "not free-running";
    // Free-running takes both fields: the sequencer is not reset when no notes are held, and it is
    // running. With both set, the same beat now lights the label.
    seq().resetSequencerIfNotHoldingNotes = false;
    seq().isRunning = 1;
    beat(NotificationName::sequencerBeat, std::int64_t{5});
    EXPECT_EQ(label->backgroundColor(), UIColor(55 / 255.0, 60 / 255.0, 67 / 255.0));

    inject->tap(middleOf(*panel->freeRunningToggle.lock()));
    drain();
    EXPECT_EQ(label->backgroundColor(), UIColor(34 / 255.0, 34 / 255.0, 36 / 255.0)) << "the free-running switch clears";

    // A stop carries no position, and it removes the outline without marking another step.
    beat(NotificationName::sequencerStopped, std::any());
    EXPECT_FALSE(outlined(*panel->stepToggles[7]));
}

TEST_P(SeqPanel, TheLockAndFreeRunningSwitchesSetTheirEngineFieldsAndTheLockNoticeShowsOnce) {
    auto panel = shown();
    auto lock = panel->lockSequenceToggle.lock();
    inject->tap(middleOf(*lock));
    drain();
    EXPECT_TRUE(conductor->lockSequence);
    EXPECT_TRUE(std::dynamic_pointer_cast<LockedNoticeController>(panel->presentedViewController()));
    // The notice must be gone before the switch is used again; otherwise the last check would find
    // this first notice and not a new one.
    panel->dismiss(false);
    inject->tap(middleOf(*lock));
    drain();
    EXPECT_FALSE(conductor->lockSequence);
    inject->tap(middleOf(*lock));
    drain();
    EXPECT_TRUE(conductor->lockSequence);
    EXPECT_FALSE(panel->presentedViewController()) << "the notice shows at the first switch-on only";

    auto freeRunning = panel->freeRunningToggle.lock();
    // The switch is inverted in the engine: turning free-running on clears
    // resetSequencerIfNotHoldingNotes, and turning it off sets the field again. There is no drain
    // here, so the change has to happen within the tap itself.
    inject->tap(middleOf(*freeRunning));
    EXPECT_FALSE(seq().resetSequencerIfNotHoldingNotes);
    EXPECT_TRUE(panel->shownFreeRunningPopUp);
    inject->tap(middleOf(*freeRunning));
    EXPECT_TRUE(seq().resetSequencerIfNotHoldingNotes);
}

TEST_P(SeqPanel, AfterALockedLoadTheStepControlsShowTheSavedSequenceAndTheSequencerRuns) {
    auto panel = shown();
    OrbelSequencer saved;
    saved.isStepOn.fill(0);
    saved.isStepOn[1] = 1;
    saved.stepOffset[1] = 7;
    saved.stepOffset[2] = 40; // beyond the range: held at 24
    saved.steps = 5;
    saved.destination = 2;
    // refreshStepControls takes the sequence from oldSeq, so the saved copy has to be in place
    // before the call.
    conductor->oldSeq = saved;
    // Stopped beforehand, so that the delayed start can be told from a sequencer that was running
    // all along.
    seq().isRunning = 0;
    panel->refreshStepControls();
    drain(0.05);
    EXPECT_EQ(param(P::seqStep1Toggle)->value(), 0);
    EXPECT_EQ(param(P::seqStep2Toggle)->value(), 1);
    EXPECT_NEAR(param(P::seqStep2Offset)->value(), normalizedOffset(7), 1e-6);
    EXPECT_NEAR(param(P::seqStep3Offset)->value(), 1, 1e-6);
    // 5 steps are (5 - 1) / 15. The destination 2 below is the top of its range, hence 1.
    EXPECT_NEAR(param(P::seqTotalSteps)->value(), 4.0 / 15, 1e-6);
    EXPECT_NEAR(param(P::seqDestination)->value(), 1, 1e-6);
    EXPECT_EQ(seq().isRunning, 0) << "the run follows 0.1 s later";
    // Together with the 0.05 s before, this passes the 0.1 s delay.
    drain(0.1);
    EXPECT_EQ(seq().isRunning, 1);
    EXPECT_EQ(panel->seqEnableToggle.lock()->value(), 1);
    EXPECT_TRUE(panel->seqEnableToggle.lock()->isSelected());
}

TEST_P(SeqPanel, TheFirstRunTipsComeAtOnceAndAfterTwoSecondsAndGoAfterSeven) {
    registerPanelStoryboards();
    // Built without shown(), which would mark the tips as already seen.
    auto panel = UIStoryboard::named("SeqPanel")->instantiateViewController<SeqController>("SeqController");
    panel->conductor = conductor;
    window = UIWindow::headless(CGRect(0, 0, 1024, 400));
    panel->view()->setFrame(window->bounds());
    window->addSubview(panel->view());
    appear(*panel);
    // Counts afresh at each call, so it follows tips being added and removed as the clock moves.
    const auto tips = [&] { return panel_views::viewsOfType<EasyTipView>(panel->view()).size(); };
    EXPECT_EQ(tips(), 1u);
    EXPECT_TRUE(panel->didShowTips);
    // The drains add up: 1.9 s is just before the second tip, and 2.1 s just after it. At 7.1 s
    // the dismissal has begun, and the further second outlasts its 0.7 s.
    drain(1.9);
    EXPECT_EQ(tips(), 1u);
    drain(0.2);
    EXPECT_EQ(tips(), 2u);
    drain(5.0);
    drain(1.0);
    EXPECT_EQ(tips(), 0u) << "both dismissed at 7 s and gone after their 0.7 s";
    // Hiding and showing the same panel must not bring the tips back, because didShowTips stays
    // set on it.
    hide(*panel);
    appear(*panel);
    EXPECT_EQ(tips(), 0u) << "once per panel";
}

// Runs each test for the standalone app and for the plug-in, with the deliverable's name in the
// test name.
INSTANTIATE_TEST_SUITE_P(Deliverables, SeqPanel, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
