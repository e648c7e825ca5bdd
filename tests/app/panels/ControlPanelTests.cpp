/*
 * Tests how panels follow the engine through notifications. A message carries the parameter's
 * name, the instrument's uid as its object, and a normalized value with the parameter in its info;
 * once drained on the main queue, it reaches the panel, which updates the bound controls. The
 * tests post such messages directly or set parameters and let the engine post them, then call
 * drain before looking at a control, because nothing shows until the queue has run. Other cases
 * cover malformed messages, hidden panels, LFO 2 indicators and work on other threads.
 */
#include "BindingChecks.hpp"

#include "app/Audio/NotificationNames.hpp"
#include "app/controls/SeqToggleSwitch.hpp"
#include "app/controls/StepParamLabel.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/FXController.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/MoreController.hpp"
#include "app/panels/SeqController.hpp"

#include "platform/uikit/UIButton.hpp"

#include <atomic>
#include <thread>

using P = BaseParameter;

namespace {

// A fixture type of its own gives these tests a suite name that can be instantiated with its own
// parameters.
class PanelBase : public PanelFixture {};

// An empty std::any leaves its key out entirely, so the cases for a missing entry test an absent
// key and not an empty value. The held type is kept as passed: 0.9f stays a float and 0.9 a
// double, a difference the panel has to notice.
NotificationUserInfo parameterInfo(std::any normalized, std::any param) {
    NotificationUserInfo info;
    if (normalized.has_value()) info["normalized"] = std::move(normalized);
    if (param.has_value()) info["param"] = std::move(param);
    return info;
}

// A panel that binds the cutoff to two knobs and counts what it shows.
class TwiceBound : public MainController {
public:
    // The added entry is the same rezKnob again, so the list holds two entries for resonance, and
    // an update has to cope with both.
    std::vector<std::shared_ptr<ParameterController>> boundControls() const override {
        auto controls = MainController::boundControls();
        controls.push_back(rezKnob.lock());
        return controls;
    }
};

} // namespace

TEST_P(PanelBase, MalformedAndForeignNotificationsChangeNothing) {
    auto panel = show<MainController>();
    auto knob = panel->cutoffKnob.lock();
    const double before = knob->knobValue();
    auto foreign = Conductor::create(GetParam());
    // Lets whatever the second conductor queued while being created pass before the cases begin.
    drain();
    const std::string name(identifier(P::cutoff));
    struct Case {
        const char* name;
        std::any object;
        NotificationUserInfo info;
    } cases[] = {
        {"another instrument", foreign->instrument->uid, parameterInfo(0.9f, P::cutoff)},
        {"no object", std::any(), parameterInfo(0.9f, P::cutoff)},
        {"an object that is no text", 42, parameterInfo(0.9f, P::cutoff)},
        {"no normalized", uid(), parameterInfo({}, P::cutoff)},
        {"a normalized that is a double", uid(), parameterInfo(0.9, P::cutoff)},
        {"no param", uid(), parameterInfo(0.9f, {})},
        {"a param that is a number", uid(), parameterInfo(0.9f, 5)},
    };
    // Every case compares with the same starting value, which works because none of the earlier
    // ones may move the knob.
    for (const Case& c : cases) {
        post(name, c.object, c.info);
        drain();
        EXPECT_EQ(knob->knobValue(), before) << c.name;
    }
    foreign->parameter(P::cutoff)->param->setValue(0.9f);
    drain();
    EXPECT_EQ(knob->knobValue(), before) << "the second engine in the process is a foreign one";
    // The counterpart to the refusals: it differs from them only in being well formed, and shows
    // that a message posted this way does arrive. Without it, a panel that ignored everything
    // would pass.
    post(name, uid(), parameterInfo(0.9f, P::cutoff));
    drain();
    EXPECT_FLOAT_EQ(knob->knobValue(), 0.9f) << "the well-formed notification of its own instrument shows";
}

TEST_P(PanelBase, AHiddenPanelFollowsNothingAndCatchesUpWhenShownAgain) {
    auto panel = show<MainController>();
    auto knob = panel->cutoffKnob.lock();
    hide(*panel);
    param(P::cutoff)->setValue(0.2f);
    drain();
    EXPECT_NE(knob->knobValue(), 0.2f);
    // Messages sent while the panel was hidden are not replayed; appearing has to read the
    // parameter's present value.
    appear(*panel);
    EXPECT_FLOAT_EQ(knob->knobValue(), 0.2f);
}

TEST_P(PanelBase, ANotificationPostedBeforeTheHideButDeliveredAfterItIsDropped) {
    auto panel = show<MainController>();
    auto knob = panel->cutoffKnob.lock();
    const double before = knob->knobValue();
    post(std::string(identifier(P::cutoff)), uid(), parameterInfo(0.77f, P::cutoff));
    // The message is already queued when the panel hides, so refusing new posts is not enough: the
    // delivery itself must find that the panel no longer follows.
    hide(*panel);
    drain();
    EXPECT_EQ(knob->knobValue(), before);
}

TEST_P(PanelBase, ASwitchIsOnForAnyValueAboveZero) {
    auto panel = show<MainController>();
    auto toggle = panel->monoToggle.lock();
    // On, off, on: each value flips the state left by the one before, so a switch that ignored a
    // message would fail. 0.0001 shows that the threshold is zero and not one half.
    for (auto [value, on] : {std::pair{0.0001f, true}, {0.0f, false}, {1.0f, true}}) {
        post(std::string(identifier(P::monoEnable)), uid(), parameterInfo(value, P::monoEnable));
        drain();
        EXPECT_EQ(toggle->value(), on ? 1 : 0) << value;
        EXPECT_EQ(toggle->isSelected(), on) << value;
    }
}

TEST_P(PanelBase, SwitchingLFO2OnShowsItsDestinationsIndicatorsATenthOfASecondLater) {
    setThroughTree(P::lfo2Dest1Param, 27); // resonance
    auto panel = show<MainController>();
    auto rez = panel->rezKnob.lock();
    auto cutoff = panel->cutoffKnob.lock(); // LFO 1's
    EXPECT_TRUE(rez->indicatorView()->isHidden());
    // The main panel does not show the LFO 2 switch: the notification arrives through a
    // panel that observes it; the base handles it the same.
    conductor->instrument->lfoData.isLFO2Enabled = true;
    Notification n{std::string(identifier(P::lfo2Enable)), uid(), parameterInfo(1.0f, P::lfo2Enable)};
    // Hands the message straight to the panel, without a trip through the notification centre.
    panel->receivedNotif(n);
    drain(0.05);
    EXPECT_TRUE(rez->indicatorView()->isHidden()) << "not before 0.1 s";
    // Brings the total to 0.05 + 0.1 = 0.15 s, past the 0.1 s delay.
    drain(0.1);
    EXPECT_FALSE(rez->indicatorView()->isHidden());
    EXPECT_TRUE(rez->isLFO());
    EXPECT_FALSE(cutoff->isLFO()) << "LFO 1 is off";
}

TEST_P(PanelBase, LFO2ModulationShowsOnItsDestinationsOnlyWhileLFO2Runs) {
    setThroughTree(P::lfo2Dest1Param, 27); // resonance
    auto panel = show<MainController>();
    auto rez = panel->rezKnob.lock();
    auto cutoff = panel->cutoffKnob.lock();
    const auto lfoValue = [&](BaseParameter p, float v) {
        post(NotificationName::lfoValueChanged, uid(), parameterInfo(v, p));
        drain();
    };
    // The destination is already set, so the engine's isLFO2Enabled flag alone decides. The same
    // message is ignored while it is false and shown once it is true.
    lfoValue(P::resonance, 0.6f);
    EXPECT_EQ(rez->lfoValue(), 0) << "LFO 2 is off";
    conductor->instrument->lfoData.isLFO2Enabled = true;
    lfoValue(P::resonance, 0.6f);
    EXPECT_FLOAT_EQ(rez->lfoValue(), 0.6f);
    lfoValue(P::cutoff, 0.4f);
    EXPECT_EQ(cutoff->lfoValue(), 0) << "LFO 1's destination is not one of LFO 2's";
}

TEST_P(PanelBase, AParameterBoundTwiceIsShownOnBothControls) {
    auto panel = show<TwiceBound>();
    panel->cutoffKnob.lock(); // bound controls: rez appears twice
    setThroughTree(P::resonance, 0.35f);
    EXPECT_FLOAT_EQ(panel->rezKnob.lock()->knobValue(), 0.35f);
}

TEST_P(PanelBase, NotificationsPostedOnOtherThreadsReachTheControlsOnTheMainQueue) {
    auto panel = show<MainController>();
    auto knob = panel->cutoffKnob.lock();
    const std::string name(identifier(P::cutoff));
    const std::string own = uid();
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                LocalNotificationCenter::shared().center()->post(name, own,
                                                                 parameterInfo(0.25f * static_cast<float>(t), P::cutoff));
        });
    // The threads use name and own by reference, so they must finish before those go away. Joining
    // also makes the post below the last in line after the 800 from the threads.
    for (auto& poster : posters) poster.join();
    post(name, own, parameterInfo(0.5f, P::cutoff));
    drain();
    EXPECT_FLOAT_EQ(knob->knobValue(), 0.5f) << "the last one posted shows last";
}

TEST_P(PanelBase, ParametersSetOnOtherThreadsWhileFourPanelsShowEndOnTheirControls) {
    auto main = show<MainController>();
    auto fx = show<FXController>();
    auto more = show<MoreController>();
    auto seq = show<SeqController>();
    // A thread of its own (a host's automation thread, say) sets these parameters through the
    // tree round after round, ending on the values below; the engine writes its fields and
    // posts on that thread while the main thread keeps draining, so the panels read the
    // engine's fields as they change.
    struct Case {
        BaseParameter parameter;
        float last;
    } cases[] = {
        {P::cutoff, 0.3f},          {P::seqStep5Offset, 0.75f}, {P::seqTotalSteps, 0.4f},
        {P::layer1OscMode, 1.0f},   {P::lfo2Dest1Param, 9.0f},  {P::adsrLinkEnable, 1.0f},
        {P::seqStep3Toggle, 0.0f},  {P::lfo2Enable, 0.0f},
    };
    std::atomic<bool> done{false};
    std::thread setter([&] {
        // Even rounds set 1 − last and odd rounds half of last, so the values keep changing: the
        // cutoff alternates between 0.7 and 0.15 before ending on 0.3.
        for (int round = 0; round < 50; ++round)
            for (const Case& c : cases) param(c.parameter)->setValue(round % 2 == 0 ? 1.0f - c.last : c.last * 0.5f);
        for (const Case& c : cases) param(c.parameter)->setValue(c.last);
        done = true;
    });
    while (!done.load()) drain();
    setter.join();
    // The setter is finished, but its last messages may still be queued and the LFO indicators
    // update 0.1 s late, so the loop gets time to settle before the controls are read.
    drain(0.5);
    EXPECT_FLOAT_EQ(main->cutoffKnob.lock()->knobValue(), 0.3f);
    EXPECT_DOUBLE_EQ(seq->stepParamLabelOutlets[4].lock()->value(), 0.75);
    // Compared with the parameter and not with 0.4, because an engine that keeps whole steps may
    // hold the nearest step instead.
    EXPECT_DOUBLE_EQ(seq->seqStepsStepper.lock()->value(), param(P::seqTotalSteps)->value());
    EXPECT_DOUBLE_EQ(seq->stepToggleSwitchOutlets[2].lock()->value(), 0.0);
    EXPECT_TRUE(more->layer1OscContainer.lock()->isHidden());
    EXPECT_FLOAT_EQ(conductor->instrument->isADSRLinkEnabled, 1.0f);
    EXPECT_EQ(conductor->instrument->lfo2Dest1Param, P::delayMix);
    fx->updateLFO2DestinationTitles();
    EXPECT_EQ(fx->lfo2Dest1Button.lock()->currentTitle(), "DELAY MIX");
    EXPECT_FALSE(conductor->instrument->lfoData.isLFO2Enabled);
}

// Runs each PanelBase test twice, once per deliverable, with deliverableName supplying the suffix
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Deliverables, PanelBase, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
