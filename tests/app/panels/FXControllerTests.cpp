/*
 * Works the effects panel from both sides, as a person at its controls and as the engine behind
 * it, and checks that the two agree. A table pairs controls with parameters for the two-way
 * binding check, while the remaining tests take one behaviour each, such as mode stepping,
 * destination picking, the animation or the compact layout. An action goes in as a tap, a direct
 * handler call or a value set through the tree, then drain runs before the effect is read. The
 * suite runs once for each Deliverable.
 */
#include "BindingChecks.hpp"

#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/FXController.hpp"
#include "app/panels/LFOController.hpp"
#include "app/panels/NameGrid.hpp"

#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"

using P = BaseParameter;

namespace {

class FXPanel : public PanelFixture {};

// Makes a captureless accessor that locks the outlet when it is called, not when the table is
// built, so one constant table serves whichever panel a test shows. A lapsed outlet comes out as a
// null view.
#define OUTLET(name) [](FXController& p) { return std::static_pointer_cast<UIView>(p.name.lock()); }

const std::vector<Binding<FXController>> kBindings{
    {"phaserToggle", OUTLET(phaserToggle), P::phaserEnable},
    {"phaserSpeedKnob", OUTLET(phaserSpeedKnob), P::phaserSpeed},
    {"phaserFeedbackKnob", OUTLET(phaserFeedbackKnob), P::phaserFeedback},
    {"phaserNotchKnob", OUTLET(phaserNotchKnob), P::phaserNotch},
    {"lfo2Toggle", OUTLET(lfo2Toggle), P::lfo2Enable},
    {"lfo2RateKnob", OUTLET(lfo2RateKnob), P::lfo2Rate},
    {"lfo2AmountKnob", OUTLET(lfo2AmountKnob), P::lfo2Amount},
    {"lfo2WavePicker", OUTLET(lfo2WavePicker), P::lfo2Waveform, 0.17},
    {"lfoModeStepper", OUTLET(lfoModeStepper), P::lfo2Mode, 0.25},
    {"delayToggle", OUTLET(delayToggle), P::delayEnable},
    {"delayTimeKnob", OUTLET(delayTimeKnob), P::delayTime},
    {"delayFeedbackKnob", OUTLET(delayFeedbackKnob), P::delayFeedback},
    {"delayMixKnob", OUTLET(delayMixKnob), P::delayMix},
    {"globalTuningKnob", OUTLET(globalTuningKnob), P::globalBend},
    {"snapbackToggle", OUTLET(snapbackToggle), P::lfoSnapbackEnable},
};

// Searches the child controllers by dynamic type and returns null when none matches, so the same
// helper proves both that the panel is open and that it has closed.
std::shared_ptr<LFOController> lfoPanelOf(FXController& panel) {
    for (const auto& child : panel.children())
        if (auto lfo = std::dynamic_pointer_cast<LFOController>(child)) return lfo;
    return nullptr;
}

} // namespace

TEST_P(FXPanel, EveryControlEditsItsParameterAndFollowsItBack) {
    auto panel = show<FXController>();
    // A control added to the panel without a row in kBindings changes this count and stops the
    // test before the table is worked.
    ASSERT_EQ(panel->boundControls().size(), 15u);
    checkBindingsBothWays(*this, *panel, kBindings);
}

TEST_P(FXPanel, TheModeStepsWrapAroundAtBothEnds) {
    auto panel = show<FXController>();
    struct Case {
        const char* name;
        float start;
        bool plus;
        float expected;
    } cases[] = {
        {"minus at the first step", 0, false, 1}, {"plus at the last step", 1, true, 0}, {"plus from the middle", 0.5, true, 1},
    };
    // The mode has three steps, 0, 0.5 and 1. Minus from 0 lands on 1, plus from 1 lands on 0, and
    // plus from 0.5 goes to 1 without wrapping.
    for (const Case& c : cases) {
        setThroughTree(P::lfo2Mode, c.start);
        c.plus ? panel->plusLFOModeTouchDown() : panel->minusLFOModeTouchDown();
        drain();
        EXPECT_NEAR(param(P::lfo2Mode)->value(), c.expected, 1e-6) << c.name;
    }
}

TEST_P(FXPanel, PickingADestinationWritesItsPositionAndTitlesTheButton) {
    auto panel = show<FXController>();
    inject->tap(middleOf(*panel->lfo2Dest1Button.lock()));
    drain(0.2);
    auto lfo = lfoPanelOf(*panel);
    ASSERT_TRUE(lfo) << "the destination button opens the LFO panel over the effects panel";
    EXPECT_EQ(lfo->selectedLFO, 1);
    EXPECT_EQ(lfo->view()->frame(), panel->view()->bounds());

    panel->didSelectLFODestination(P::empty, 1);
    drain();
    // The parameter holds a position in the destination list, not a parameter number: the empty
    // destination is position 0 and the delay mix is position 9.
    EXPECT_EQ(param(P::lfo2Dest1Param)->value(), 0);
    EXPECT_EQ(panel->lfo2Dest1Button.lock()->currentTitle(), "---");
    panel->didSelectLFODestination(P::delayMix, 2);
    drain();
    EXPECT_EQ(param(P::lfo2Dest2Param)->value(), 9);
    EXPECT_EQ(conductor->instrument->lfo2Dest2Param, P::delayMix);
    EXPECT_EQ(panel->lfo2Dest2Button.lock()->currentTitle(), "DELAY MIX");
    // The rate of LFO 2 is not in the list, so slot 1 must keep the 0 written by the earlier empty
    // choice.
    panel->didSelectLFODestination(P::lfo2Rate, 1);
    drain();
    EXPECT_EQ(param(P::lfo2Dest1Param)->value(), 0) << "a parameter outside the list changes nothing";

    // The local shared pointer keeps the LFO panel alive after it closes, which lets the last
    // check ask its view for a superview.
    lfo->donePressed();
    EXPECT_FALSE(lfoPanelOf(*panel));
    EXPECT_FALSE(lfo->view()->superview());
}

TEST_P(FXPanel, ADestinationValueThatIsNoPositionLeavesTheTitle) {
    auto panel = show<FXController>();
    auto button = panel->lfo2Dest1Button.lock();
    button->buttonUpdateCallback()(27);
    EXPECT_EQ(button->currentTitle(), "FILTER REZ");
    // The list has 45 entries at positions 0 to 44, so 45 is the first value past the end. The
    // title from position 27 has to survive each bad value.
    for (double bad : {45.0, -1.0, std::nan("")}) {
        button->buttonUpdateCallback()(bad);
        EXPECT_EQ(button->currentTitle(), "FILTER REZ") << bad;
    }
}

TEST_P(FXPanel, TheFoxRunsWhileNotesAreHeldAndStopsWithoutTheAnimation) {
    auto panel = show<FXController>();
    auto walk = panel->walkImage.lock();
    auto run = panel->runImage.lock();
    auto stop = panel->stopImage.lock();
    EXPECT_FLOAT_EQ(walk->alpha(), 0.85);
    EXPECT_FLOAT_EQ(run->alpha(), 0);
    EXPECT_TRUE(stop->isHidden());
    conductor->startNote(60, 100, 0, 0);
    drain(0.1);
    EXPECT_FLOAT_EQ(walk->alpha(), 0);
    EXPECT_FLOAT_EQ(run->alpha(), 0.85);
    // The note is still held here, so the running image disappears because of the flag and not
    // because the note ended.
    conductor->isHeroAnimation = false;
    drain(0.1);
    EXPECT_FLOAT_EQ(walk->alpha(), 0);
    EXPECT_FLOAT_EQ(run->alpha(), 0);
    EXPECT_FALSE(stop->isHidden());
}

TEST_P(FXPanel, ShowingAndHidingLeavesOneTimerRunningOnlyWhileShown) {
    auto panel = show<FXController>();
    // Held weakly so that the test itself does not keep the first timer alive. The final check
    // accepts a timer that is either destroyed or invalidated.
    std::weak_ptr<Timer> first = panel->animationTimer;
    for (int i = 0; i < 5; ++i) {
        hide(*panel);
        EXPECT_FALSE(panel->animationTimer);
        appear(*panel);
    }
    EXPECT_TRUE(panel->animationTimer && panel->animationTimer->isValid());
    EXPECT_FALSE(first.lock() && first.lock()->isValid());
}

TEST_P(FXPanel, AView812PointsWideHidesTheDividersInThePlugIn) {
    for (CGFloat width : {812.0, 1024.0}) {
        auto panel = show<FXController>(width);
        panel->viewDidLayoutSubviews();
        // Both conditions are needed: the standalone app at 812 points and the plug-in at 1024
        // keep the dividers and the constant of 16.
        const bool compact = GetParam() == Deliverable::plugIn && width == 812;
        EXPECT_EQ(panel->topDivider1.lock()->isHidden(), compact) << width;
        EXPECT_EQ(panel->topDivider2.lock()->isHidden(), compact) << width;
        EXPECT_EQ(panel->topConstraint->constant(), compact ? 12 : 16) << width;
        hide(*panel);
        window.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, FXPanel, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
