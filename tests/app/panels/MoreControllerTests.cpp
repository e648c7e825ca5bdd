/*
 * Tests the layer and envelope panel together with the engine core it controls. Besides the
 * two-way bindings, it covers sound names and arrows, the oscillator and envelope-link states, the
 * sound browser opened over the panel, phone font sizes and the first-run tip. Loading a sound is
 * delayed by the engine, so those tests listen for the layer's parameter notification instead of
 * reading a value at once. Several tests write the core's current sounds directly, because the
 * arrows and the browser start from them.
 */
#include "BindingChecks.hpp"
#include "SoundsFixture.hpp"

#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/MoreController.hpp"
#include "app/panels/PCMController.hpp"
#include "app/panels/PanelViews.hpp"

using P = BaseParameter;

namespace {

class MorePanel : public PanelFixture {
public:
    // Marks the tips as already shown before the panel appears, so no tip view lies over the
    // controls that the tests tap. The test of the tip itself builds its panel without this
    // helper.
    std::shared_ptr<MoreController> shown(CGFloat width = 1024) {
        auto panel = UIViewController::create<MoreController>();
        panel->didShowTips = true;
        panel->conductor = conductor;
        window = UIWindow::headless(CGRect(0, 0, width, 400));
        inject.emplace(window);
        panel->view()->setFrame(window->bounds());
        window->addSubview(panel->view());
        appear(*panel);
        return panel;
    }
    // An unknown number is reported as a failure but does not end the test, because ADD_FAILURE is
    // not fatal; the caller goes on with an empty definition.
    SFZDefinition sound(std::int64_t id) {
        for (const auto& s : sounds_fixture::sounds())
            if (s.id == id) return s;
        ADD_FAILURE() << "no sound " << id;
        return {};
    }
    // The sound number the engine set on the layer's parameter once its load delay has passed
    // (as its notification carries it: the table's sounds have no samples, so the engine's
    // own read-back keeps the sound it plays).
    float soundAfterLoad(P parameter) {
        // Stays empty until a notification arrives, which lets the helper return -1 for no load at
        // all. If several arrive, the last one counts.
        std::optional<float> set;
        const auto token = LocalNotificationCenter::shared().center()->addObserver(
            std::string(identifier(parameter)), [&](const Notification& n) {
                if (const auto* v = n.userInfoValue<float>("normalized")) set = *v;
            });
        // The wait is derived from the engine's own constant plus 10 ms, so it follows a change of
        // the load delay.
        drain(Conductor::kSoundLoadDelaySeconds + 0.01);
        // The observer captures a local variable by reference, so it must be gone before this
        // function returns; a later notification would otherwise write to a dead stack slot.
        LocalNotificationCenter::shared().center()->removeObserver(token);
        return set.value_or(-1);
    }
};

#define OUTLET(name) [](MoreController& p) { return std::static_pointer_cast<UIView>(p.name.lock()); }

// The order of the rows carries meaning. The envelope link must stay at index 11, where the
// binding test picks it out by number, and the two mode switches must stay last so that the
// oscillator controls are still in use when they are worked.
const std::vector<Binding<MoreController>> kBindings{
    {"layer1SoundButton", OUTLET(layer1SoundButton), P::layer1Sound},
    {"layer1SemiTuneKnob", OUTLET(layer1SemiTuneKnob), P::layer1Semi, 1.0 / 96},
    {"layer1DetuneKnob", OUTLET(layer1DetuneKnob), P::layer1Detune},
    {"layer1PanKnob", OUTLET(layer1PanKnob), P::layer1Pan},
    {"layerMixerKnob", OUTLET(layerMixerKnob), P::layerMix},
    {"layer2SoundButton", OUTLET(layer2SoundButton), P::layer2Sound},
    {"layer2SemiTuneKnob", OUTLET(layer2SemiTuneKnob), P::layer2Semi, 1.0 / 96},
    {"layer2DetuneKnob", OUTLET(layer2DetuneKnob), P::layer2Detune},
    {"layer2PanKnob", OUTLET(layer2PanKnob), P::layer2Pan},
    {"layer1VolumeKnob", OUTLET(layer1VolumeKnob), P::layer1Volume},
    {"layer2VolumeKnob", OUTLET(layer2VolumeKnob), P::layer2Volume},
    {"adsrLinkToggle", OUTLET(adsrLinkToggle), P::adsrLinkEnable},
    {"attackKnob", OUTLET(attackKnob), P::attack},
    {"decayKnob", OUTLET(decayKnob), P::decay},
    {"sustainKnob", OUTLET(sustainKnob), P::sustain},
    {"releaseKnob", OUTLET(releaseKnob), P::release},
    {"attack2Knob", OUTLET(attack2Knob), P::attack2},
    {"decay2Knob", OUTLET(decay2Knob), P::decay2},
    {"sustain2Knob", OUTLET(sustain2Knob), P::sustain2},
    {"release2Knob", OUTLET(release2Knob), P::release2},
    // The oscillator controls are worked while the layers play their oscillators, before the
    // mode switches are tapped.
    {"layer1PWMKnob", OUTLET(layer1PWMKnob), P::layer1PWM},
    {"layer2PWMKnob", OUTLET(layer2PWMKnob), P::layer2PWM},
    {"layer1OscWavePicker", OUTLET(layer1OscWavePicker), P::layer1Waveform, 0.125},
    {"layer2OscWavePicker", OUTLET(layer2OscWavePicker), P::layer2Waveform, 0.125},
    {"layer1OscToggle", OUTLET(layer1OscToggle), P::layer1OscMode},
    {"layer2OscToggle", OUTLET(layer2OscToggle), P::layer2OscMode},
};

} // namespace

TEST_P(MorePanel, EveryControlEditsItsParameterAndFollowsItBack) {
    // All three are turned off before the panel is shown, so it starts with separate envelopes and
    // both layers playing their oscillators.
    setThroughTree(P::adsrLinkEnable, 0);
    setThroughTree(P::layer1OscMode, 0);
    setThroughTree(P::layer2OscMode, 0);
    auto panel = shown();
    ASSERT_EQ(panel->boundControls().size(), 26u);
    // The link copies the first envelope into the second: it stays off while the knobs are worked.
    std::vector<Binding<MoreController>> unlinked;
    for (const auto& b : kBindings)
        if (b.parameter != P::adsrLinkEnable) unlinked.push_back(b);
    checkBindingsBothWays(*this, *panel, unlinked);
    // The link switch gets its own pass, after the knobs of the second envelope no longer have to
    // move independently.
    checkBindingsBothWays(*this, *panel, {kBindings[11]});
}

TEST_P(MorePanel, TheSoundButtonsShowTheDatabaseNameOfTheSoundElseNotAvailable) {
    auto panel = shown();
    auto button = panel->layer1SoundButton.lock();
    struct Case {
        float value;
        const char* title;
    } cases[] = {{30, "analog Bass"}, {60.9f, "Zither"}, {31, "n/a"}, {0, "n/a"}, {10, "Nylon Pluck"}};
    // The value is a sound number whose fraction is dropped: 60.9 gives sound 60, Zither, while
    // rounding would give 61, which is not in the table. The numbers 31 and 0 have no row either
    // and show the fallback text.
    for (const Case& c : cases) {
        post(std::string(identifier(P::layer1Sound)), uid(), {{"normalized", c.value}, {"param", P::layer1Sound}});
        drain();
        EXPECT_EQ(button->currentTitle(), c.title) << c.value;
    }
    // None of these can be a sound number. NaN, infinity and 3e30 do not fit a 64-bit integer, and
    // converting them directly is undefined in C++, so they must be ruled out before any
    // conversion.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0f, 3e30f}) {
        post(std::string(identifier(P::layer2Sound)), uid(), {{"normalized", bad}, {"param", P::layer2Sound}});
        drain();
        EXPECT_EQ(panel->layer2SoundButton.lock()->currentTitle(), "n/a") << bad;
    }
}

TEST_P(MorePanel, TheOscillatorContainersHideFromSamplerModeOnAsTheEngineSwitches) {
    auto panel = shown();
    auto osc = panel->layer1OscContainer.lock();
    auto pwm = panel->layer1PWMContainer.lock();
    // Only the full value of 1 means sampler mode. At 0.999 the containers stay visible, so a
    // threshold at one half would fail here.
    for (auto [value, hidden] : {std::pair{1.0f, true}, {0.0f, false}, {0.5f, false}, {0.999f, false}}) {
        setThroughTree(P::layer1OscMode, value);
        drain();
        EXPECT_EQ(osc->isHidden(), hidden) << value;
        EXPECT_EQ(pwm->isHidden(), hidden) << value;
        // Compares with the engine's flag as well as the expected constant, so panel and engine
        // cannot drift to different thresholds. The flag is true while the layer plays its
        // oscillator, hence the negation.
        EXPECT_EQ(osc->isHidden(), !conductor->instrument->core->layer1OscMode) << "as the engine: " << value;
    }
    setThroughTree(P::layer2OscMode, 1);
    drain();
    EXPECT_TRUE(panel->layer2OscContainer.lock()->isHidden());
    // Layer 1 was left at 0.999 by the loop, so its container must still be visible after layer 2
    // alone has switched.
    EXPECT_FALSE(osc->isHidden());
}

TEST_P(MorePanel, TheLinkDimsTheSecondEnvelopeAndLocksItsKnobs) {
    setThroughTree(P::adsrLinkEnable, 0);
    auto panel = shown();
    auto link = panel->adsrLinkToggle.lock();
    inject->tap(middleOf(*link));
    drain();
    for (const auto& knob : {panel->attack2Knob.lock(), panel->decay2Knob.lock(), panel->sustain2Knob.lock(),
                             panel->release2Knob.lock()}) {
        EXPECT_FLOAT_EQ(knob->imageView()->alpha(), 0.75);
        EXPECT_FALSE(knob->isUserInteractionEnabled());
    }
    const double before = panel->attack2Knob.lock()->knobValue();
    // The drag starts on the locked knob and moves 20 points to the side of its middle; an
    // unchanged value shows that the touches did not reach it.
    inject->drag(middleOf(*panel->attack2Knob.lock()), {middleOf(*panel->attack2Knob.lock()).x + 20, 0});
    drain();
    EXPECT_EQ(panel->attack2Knob.lock()->knobValue(), before) << "a dimmed knob takes no touches";
    inject->tap(middleOf(*link));
    drain();
    EXPECT_FLOAT_EQ(panel->attack2Knob.lock()->imageView()->alpha(), 1.0);
    EXPECT_TRUE(panel->attack2Knob.lock()->isUserInteractionEnabled());

    // A preset's link value between 0 and 1 dims, as the engine links at any value above 0.
    conductor->instrument->isADSRLinkEnabled = 0.4;
    // The second tap has switched the link off, so the dimming checked below can only come from
    // this preset load.
    conductor->postPresetLoaded(InstrumentPreset("Linked"));
    drain(0.05);
    EXPECT_FLOAT_EQ(panel->attack2Knob.lock()->imageView()->alpha(), 0.75);
}

TEST_P(MorePanel, LayerOnesArrowsFollowTheNameOrderAndLayerTwosTheTableOrderBothWrapping) {
    auto panel = shown();
    // Lower-cased name order: 8-Bit Lead, analog Bass, Analog Brass, Mallet Bells, mellow Keys,
    // nova Choir, Nylon Pluck, Zither. Table order: 10, 20, 30, 40, 50, 60, 70, 80.
    struct Case {
        const char* name;
        int layer;
        std::int64_t current;
        bool right;
        float expected;
    } cases[] = {
        {"layer 1 right from the last name", 1, 60, true, 50},
        {"layer 1 left from the first name", 1, 50, false, 60},
        {"layer 1 right by name", 1, 30, true, 40},
        {"layer 2 right by table", 2, 30, true, 40},
        {"layer 2 right from the last row", 2, 80, true, 10},
        {"layer 2 left from the first row", 2, 10, false, 80},
        {"layer 1 right from a sound not listed", 1, 999, true, 30},
        {"layer 1 left from a sound not listed", 1, 999, false, 60},
    };
    // A reference to the engine's core, so the assignments in the loop set the sound that the
    // arrows take as their starting point.
    auto& core = *conductor->instrument->core;
    for (const Case& c : cases) {
        // The number 999 is in no row of the table. The expected results are those of a start at
        // the first name: right gives the second name, analog Bass (30), and left wraps to the
        // last, Zither (60).
        SFZDefinition current = c.current == 999 ? SFZDefinition{999, {}, "Elsewhere", {}} : sound(c.current);
        (c.layer == 1 ? core.layer1SFZ : core.layer2SFZ) = current;
        if (c.layer == 1) c.right ? panel->layer1RightButton() : panel->layer1LeftButton();
        else c.right ? panel->layer2RightButton() : panel->layer2LeftButton();
        // Starting from Zither (60), layer 1 goes right to 8-Bit Lead (50) by name, where the
        // table order would give 70. That is the kind of case that tells the two orders apart.
        EXPECT_EQ(soundAfterLoad(c.layer == 1 ? P::layer1Sound : P::layer2Sound), c.expected) << c.name;
    }
    core.layer1SFZ.reset();
    panel->layer1RightButton();
    EXPECT_EQ(soundAfterLoad(P::layer1Sound), -1) << "without a current sound the arrows load nothing";
}

TEST_P(MorePanel, TheSoundBrowserOpensOverThePanelForTheTappedLayerAndGoesAtTheNextAppearance) {
    auto panel = shown();
    auto& core = *conductor->instrument->core;
    // Sound 80 is nova Choir, which belongs to the second pack, so the browser must open on pack
    // index 1 and not on the default first pack.
    core.layer2SFZ = sound(80);
    inject->tap(middleOf(*panel->layer2SoundButton.lock()));
    drain(0.2);
    auto browser = panel->pcmControllerCache.lock();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->layer, 2);
    EXPECT_EQ(browser->allSFZs.size(), sounds_fixture::kRows.size());
    ASSERT_TRUE(browser->selectedSFZ);
    EXPECT_EQ(browser->selectedSFZ->id, 80);
    EXPECT_EQ(browser->soundPackIndex, 1) << "opens on the pack of the layer's sound";
    EXPECT_EQ(browser->view()->frame(), panel->view()->bounds());

    browser->chooseSound(0);
    EXPECT_EQ(soundAfterLoad(P::layer2Sound), static_cast<float>(browser->currentSFZs[0].id));

    // With the layer's sound removed there is nothing to pass to the browser, so on the second
    // opening it has to fall back on the selection it already holds.
    core.layer2SFZ.reset();
    browser->donePressed();
    EXPECT_FALSE(browser->parent());
    inject->tap(middleOf(*panel->layer2SoundButton.lock()));
    drain();
    EXPECT_EQ(panel->pcmControllerCache.lock()->selectedSFZ->id, browser->currentSFZs[0].id)
        << "a layer without a sound keeps the browser's selection";

    hide(*panel);
    appear(*panel);
    // Accepts both outcomes of closing: the cached browser may have been destroyed, or it may live
    // on without a parent.
    EXPECT_FALSE(panel->pcmControllerCache.lock() && panel->pcmControllerCache.lock()->parent())
        << "showing the panel again closes the browser";
}

TEST_P(MorePanel, OnAPhone812PointsWideTheFittedSizeAppliesAndAt813ItDoesNot) {
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    for (CGFloat width : {812.0, 813.0}) {
        auto panel = shown(width);
        auto volume = panel_views::viewsOfType<UILabel>(panel->view());
        const auto caption = std::ranges::find_if(volume, [](const auto& l) { return l->text() == "Volume"; });
        ASSERT_NE(caption, volume.end());
        // The 0 for the standalone app at 812 points is a filler and is not compared, because that
        // case takes the branch below, where the caption must match the size of the release label.
        const CGFloat expected = GetParam() == Deliverable::plugIn ? 9 : (width == 812 ? 0 : 10);
        if (GetParam() == Deliverable::standalone && width == 812) {
            EXPECT_EQ((*caption)->font().pointSize(), panel->labelRelease.lock()->font().pointSize());
        } else {
            panel->viewDidLayoutSubviews();
            EXPECT_EQ((*caption)->font().pointSize(), expected) << width;
        }
        hide(*panel);
    }
}

TEST_P(MorePanel, TheFirstRunTipPointsAtLayerTwosSwitchAndGoesAfterFourSeconds) {
    // Built by hand because the shown helper switches the tips off. Here didShowTips keeps its
    // initial state, and the appearance must show the tip and then set the flag.
    auto panel = UIViewController::create<MoreController>();
    panel->conductor = conductor;
    window = UIWindow::headless(CGRect(0, 0, 1024, 400));
    panel->view()->setFrame(window->bounds());
    window->addSubview(panel->view());
    appear(*panel);
    auto tips = panel_views::viewsOfType<EasyTipView>(panel->view());
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->presentingView(), panel->layer2OscToggle.lock());
    EXPECT_TRUE(panel->didShowTips);
    // Leaves 0.8 s beyond the four seconds for the tip to be removed from the view tree.
    drain(4.8);
    EXPECT_TRUE(panel_views::viewsOfType<EasyTipView>(panel->view()).empty());
}

INSTANTIATE_TEST_SUITE_P(Deliverables, MorePanel, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
