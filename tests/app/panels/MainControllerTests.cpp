/*
 * Covers the main panel: its parameter bindings, the output plot it creates late, the preset
 * description, and the margins and font sizes that depend on width, device and Deliverable. State
 * such as the current preset, a parameter value or the device idiom is put in place before the
 * panel is shown, because the appearance is what reads it. Tests that loop over widths hide the
 * panel and drop the window at the end of each pass, so each case begins with a fresh panel.
 */
#include "BindingChecks.hpp"

#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/PanelViews.hpp"

#include "framework/UserInterface/VLNodeOutputPlot.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIImageView.hpp"

using P = BaseParameter;

namespace {

class MainPanel : public PanelFixture {};

// The outlet is locked at the moment of the call, so the rows below can be built before there is a
// panel.
#define OUTLET(name) [](MainController& p) { return std::static_pointer_cast<UIView>(p.name.lock()); }

const std::vector<Binding<MainController>> kBindings{
    {"mainVolumeKnob", OUTLET(mainVolumeKnob), P::mainVolume},
    {"crusherToggle", OUTLET(crusherToggle), P::crushEnable},
    {"crusherAmountKnob", OUTLET(crusherAmountKnob), P::crushAmount},
    {"limiterLevelKnob", OUTLET(limiterLevelKnob), P::limiterAmount},
    {"cutoffKnob", OUTLET(cutoffKnob), P::cutoff},
    {"rezKnob", OUTLET(rezKnob), P::resonance},
    {"glideKnob", OUTLET(glideKnob), P::glideTime},
    {"distortionToggle", OUTLET(distortionToggle), P::distortionEnable},
    {"distortionAmountKnob", OUTLET(distortionAmountKnob), P::distortionAmount},
    {"verbToggle", OUTLET(verbToggle), P::verbEnable},
    {"verbSizeKnob", OUTLET(verbSizeKnob), P::verbSize},
    {"verbLoCutKnob", OUTLET(verbLoCutKnob), P::verbLoCut},
    {"verbMixKnob", OUTLET(verbMixKnob), P::verbMix},
    {"autoPanRateKnob", OUTLET(autoPanRateKnob), P::autopanRate},
    {"autoPanDepthKnob", OUTLET(autoPanDepthKnob), P::autopanDepth},
    {"tremoloRateKnob", OUTLET(tremoloRateKnob), P::tremoloRate},
    {"tremoloDepthKnob", OUTLET(tremoloDepthKnob), P::tremoloDepth},
    {"monoToggle", OUTLET(monoToggle), P::monoEnable},
};

// Looks among the container's direct subviews and returns the first plot, or null while none has
// been made. Telling a second plot apart needs the separate count of subviews.
std::shared_ptr<VLNodeOutputPlot> plotIn(MainController& panel) {
    for (const auto& sub : panel.fftContainer.lock()->subviews())
        if (auto plot = std::dynamic_pointer_cast<VLNodeOutputPlot>(sub)) return plot;
    return nullptr;
}

InstrumentPreset presetWithDescription(const std::string& text) {
    InstrumentPreset preset("Described");
    preset.infoText = text;
    return preset;
}

} // namespace

TEST_P(MainPanel, EveryControlEditsItsParameterAndFollowsItBack) {
    auto panel = show<MainController>();
    // Compared with the table's own size, so a new control needs a new row here before this test
    // passes again.
    ASSERT_EQ(panel->boundControls().size(), kBindings.size());
    checkBindingsBothWays(*this, *panel, kBindings);
}

TEST_P(MainPanel, TheOutputPlotIsMadeOnceATenthOfASecondAfterTheFirstAppearance) {
    auto panel = show<MainController>();
    // Showing the panel must not make the plot yet; it is due a tenth of a second later, which the
    // next drain covers.
    EXPECT_FALSE(panel->didCreatePlot);
    drain(0.1);
    auto plot = plotIn(*panel);
    ASSERT_TRUE(plot);
    EXPECT_TRUE(plot->shouldFill());
    EXPECT_TRUE(plot->shouldMirror());
    EXPECT_FLOAT_EQ(plot->gain(), 1.4f);
    EXPECT_EQ(plot->frame(), CGRect(0, 0, panel->fftContainer.lock()->frame().width(),
                                    panel->fftContainer.lock()->frame().height()));

    hide(*panel);
    appear(*panel);
    // Twice the creation delay, so a second plot would have been added by now if the appearance
    // scheduled another one.
    drain(0.2);
    EXPECT_EQ(plotIn(*panel), plot) << "a second appearance keeps the one plot";
    EXPECT_EQ(panel->fftContainer.lock()->subviews().size(), 1u);
}

TEST_P(MainPanel, TwoTapsOnThePlotBringBackTheFilledDrawing) {
    auto panel = show<MainController>();
    drain(0.1);
    auto plot = plotIn(*panel);
    ASSERT_TRUE(plot);
    inject->tap(middleOf(*plot));
    drain(0.5);
    // Checking after the first tap matters: the plot starts filled, so two taps that did nothing
    // would pass the final check too.
    EXPECT_FALSE(plot->shouldFill());
    inject->tap(middleOf(*plot));
    drain(0.5);
    EXPECT_TRUE(plot->shouldFill());
}

TEST_P(MainPanel, TheDescriptionShowsOnlyOnAWideViewAndNeverForThePlaceholderTexts) {
    // The same text at 1024 and at 812 isolates the width rule. The other rows use the wide view,
    // so only their text can be the reason that nothing is shown.
    struct Case {
        const char* text;
        CGFloat width;
        bool shown;
    } cases[] = {
        {"A warm pad with a slow sweep", 1024, true}, {"A warm pad with a slow sweep", 812, false},
        {"", 1024, false}, {"Your Preset", 1024, false}, {"Primara Pixtorn", 1024, false},
        {"Primara Pixtorn Preset", 1024, false},
    };
    for (const Case& c : cases) {
        conductor->currentPreset = presetWithDescription(c.text);
        auto panel = show<MainController>(c.width);
        auto label = panel->labelInfoTextDisplay.lock();
        EXPECT_EQ(label->text(), c.shown ? c.text : "") << c.text << " at " << c.width;
        // The logo and the description share one place in turn: the logo is hidden exactly in the
        // cases where the text appears.
        EXPECT_EQ(panel->logoImageInfoText.lock()->isHidden(), c.shown) << c.text << " at " << c.width;
        hide(*panel);
        window.reset();
    }
}

TEST_P(MainPanel, APresetLoadOfItsOwnInstrumentUpdatesTheDescription) {
    auto panel = show<MainController>();
    // The preset arrives while the panel is already visible, so the new text must come from the
    // notification and not from an appearance.
    conductor->postPresetLoaded(presetWithDescription("Bells over a drone"));
    drain(0.05);
    EXPECT_EQ(panel->labelInfoTextDisplay.lock()->text(), "Bells over a drone");
}

TEST_P(MainPanel, TheLayoutPassFitsTheMarginAndClearsTheDescriptionOnlyInThePlugIn) {
    // The scope has to be alive before the panel is shown and until the last layout pass, since
    // the font sizes depend on the device idiom.
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    conductor->currentPreset = presetWithDescription("A warm pad with a slow sweep");
    auto panel = show<MainController>(812, 375);
    // A marker text that no preset supplies. If it is gone afterwards the layout pass cleared the
    // label, and if it remains the pass left the label alone.
    panel->labelInfoTextDisplay.lock()->setText("stale");
    panel->view()->setNeedsLayout();
    panel->view()->layoutIfNeeded();
    panel->viewDidLayoutSubviews();
    if (GetParam() == Deliverable::plugIn) {
        EXPECT_EQ(panel->mainLeftConstraint->constant(), 16) << "812 is not narrower than 812";
        EXPECT_EQ(panel->labelInfoTextDisplay.lock()->text(), "");
        EXPECT_EQ(panel->labelAutoPan.lock()->font().pointSize(), 14) << "headings get 14 points on a phone";
    } else {
        EXPECT_EQ(panel->labelInfoTextDisplay.lock()->text(), "stale");
    }
}

TEST_P(MainPanel, OnAPhoneNoWiderThan812PointsTheFontsAreFittedWhileTheMarginStays) {
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    // The limit includes 812, so 813 is the first width at which the standalone app keeps its
    // caption size of 10.
    for (CGFloat width : {812.0, 813.0}) {
        auto panel = show<MainController>(width, 375);
        const auto captions = panel_views::viewsOfType<UILabel>(panel->view());
        // The caption has no outlet of its own here, so it is found by its text among all labels
        // of the view.
        const auto volume = std::ranges::find_if(captions, [](const auto& l) { return l->text() == "Volume"; });
        ASSERT_NE(volume, captions.end());
        // The reference label is a heading itself, so it was given the fitted size plus 1.
        const CGFloat fitted = panel->labelAutoPan.lock()->font().pointSize() - (width == 812 ? 1 : 0);
        EXPECT_EQ(panel->mainLeftConstraint->constant(), 16) << width;
        if (GetParam() == Deliverable::standalone) {
            EXPECT_NEAR((*volume)->font().pointSize(), width == 812 ? fitted : 10, 1e-9) << width;
        }
        // The plug-in's layout passes set their own sizes again.
        panel->viewDidLayoutSubviews();
        // In the plug-in the layout pass ends at 9 points for both widths. In the standalone app
        // the pass changes nothing, so the fitted size or the 10 from the appearance still stands.
        const CGFloat laidOut = GetParam() == Deliverable::plugIn ? 9 : (width == 812 ? fitted : 10);
        EXPECT_NEAR((*volume)->font().pointSize(), laidOut, 1e-9) << width;
        hide(*panel);
        window.reset();
    }
}

TEST_P(MainPanel, AKnobsDoubleTapPositionIsTheValueAtTheFirstAppearance) {
    param(P::cutoff)->setValue(0.3f);
    drain();
    auto panel = show<MainController>();
    EXPECT_NEAR(panel->cutoffKnob.lock()->presetKnobValue(), 0.3, 1e-6);
    hide(*panel);
    // Changed while the panel is hidden, so the second appearance meets a new value. The knob must
    // move to 0.8 while its double-tap position stays at 0.3, the value from the first appearance.
    param(P::cutoff)->setValue(0.8f);
    appear(*panel);
    EXPECT_NEAR(panel->cutoffKnob.lock()->presetKnobValue(), 0.3, 1e-6);
    EXPECT_NEAR(panel->cutoffKnob.lock()->knobValue(), 0.8, 1e-6) << "the appearance shows the current value";
}

INSTANTIATE_TEST_SUITE_P(Deliverables, MainPanel, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
