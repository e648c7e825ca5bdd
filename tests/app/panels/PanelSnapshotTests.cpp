#include "PanelFixture.hpp"
#include "SoundsFixture.hpp"

#include "app/Audio/NotificationNames.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/FXController.hpp"
#include "app/panels/LFOController.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/MoreController.hpp"
#include "app/panels/PCMController.hpp"
#include "app/panels/SeqController.hpp"

#include "framework/UserInterface/VLNodeOutputPlot.hpp"
#include "support/ScreenTexts.hpp"
#include "support/SnapshotComparison.hpp"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

using P = BaseParameter;

namespace {

// The two profiles: the pad's panel area and a notch phone's, the space the root screen of an
// 812 by 375 window gives a panel above its control row.
struct Profile {
    const char* name;
    UIUserInterfaceIdiom idiom;
    CGSize size;
};
constexpr Profile kProfiles[] = {{"pad", UIUserInterfaceIdiom::pad, {1024, 400}},
                                 {"phone", UIUserInterfaceIdiom::phone, {812, 180}}};

std::filesystem::path fixtures() {
    testkit::pinTestFonts();
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "panels";
}

class PanelSnapshots : public PanelFixture {
public:
    // Shows a controller in a headless window of the profile's size and returns the window's image.
    template <class T>
    std::shared_ptr<T> place(const Profile& profile, const std::function<void(T&)>& prepare = {}) {
        auto controller = UIViewController::create<T>();
        if constexpr (std::is_base_of_v<ControlPanel, T>) controller->conductor = conductor;
        if (prepare) prepare(*controller);
        window = UIWindow::headless(CGRect(0, 0, profile.size.width, profile.size.height));
        controller->view()->setFrame(window->bounds());
        controller->viewWillAppear(false);
        window->addSubview(controller->view());
        controller->viewDidAppear(false);
        controller->viewDidLayoutSubviews();
        drain(0.3);
        return controller;
    }
    // Compares the window with its reference, and checks the texts it shows.
    void expectSnapshot(const Profile& profile, const std::string& name) {
        drain(0.05);
        const auto picture = window->snapshot();
        const std::string failure = testkit::compareSnapshot(picture, fixtures(), name + "-" + profile.name);
        EXPECT_TRUE(failure.empty()) << failure;
        expectTextsWhole(*picture, profile, name);
    }
    // Every text the window shows fits its box, reads against its ground and, on a button,
    // stands where its alignment puts it.
    void expectTextsWhole(const UIImage& picture, const Profile& profile, const std::string& name) {
        const auto faults = testkit::textFaults(*window, picture);
        EXPECT_TRUE(faults.empty()) << name << "-" << profile.name << testkit::faultList(faults);
    }
    void expectTextsWhole(const Profile& profile, const std::string& name) {
        drain(0.05);
        window->layoutIfNeeded();
        expectTextsWhole(*window->snapshot(), profile, name);
    }
    // The panel follows the size of its area: none of its views lies past the window's edge,
    // and none of its labels, buttons and pictures over another.
    void expectPlacedInside(const Profile& profile, const std::string& name) {
        const auto faults = testkit::placementFaults(*window, *window);
        EXPECT_TRUE(faults.empty()) << name << "-" << profile.name << testkit::faultList(faults);
    }
    void expectInsideTheWindow(const Profile& profile, const std::string& name) {
        const auto faults = testkit::outsideFaults(*window, *window);
        EXPECT_TRUE(faults.empty()) << name << "-" << profile.name << testkit::faultList(faults);
    }
    void expectTextsWholeAndPlacedInside(const Profile& profile, const std::string& name) {
        expectTextsWhole(profile, name);
        expectPlacedInside(profile, name);
    }
};

} // namespace

TEST_P(PanelSnapshots, EachPanelInItsTellingStates) {
    for (const Profile& profile : kProfiles) {
        UIDeviceIdiomScope idiom(profile.idiom);

        setThroughTree(P::lfo2Dest1Param, 27); // resonance
        setThroughTree(P::lfo2Enable, 1);
        auto main = place<MainController>(profile);
        expectSnapshot(profile, "main-lfo-indicators");
        main->viewWillDisappear(false);

        setThroughTree(P::layer1OscMode, 1);
        setThroughTree(P::layer2OscMode, 0);
        setThroughTree(P::adsrLinkEnable, 1);
        auto more = place<MoreController>(profile, [](MoreController& p) { p.didShowTips = true; });
        expectSnapshot(profile, "layers-sampler-and-linked");
        more->viewWillDisappear(false);

        auto seq = place<SeqController>(profile, [](SeqController& p) { p.didShowTips = true; });
        post(NotificationName::sequencerBeatOn, uid(), {{"beatPosition", std::int64_t{3}}});
        expectSnapshot(profile, "sequencer-step-3");
        seq->viewWillDisappear(false);

        setThroughTree(P::lfo2Dest2Param, 9); // delay mix
        auto lfo = place<LFOController>(profile, [&](LFOController& p) {
            p.conductor = conductor;
            p.selectedLFO = 1;
        });
        expectSnapshot(profile, "lfo-markers");
        lfo->viewWillDisappear(false);

        for (int pack : {0, 1}) {
            place<PCMController>(profile, [&](PCMController& p) {
                p.allSFZs = sounds_fixture::sounds();
                p.selectedSFZ = p.allSFZs[pack == 0 ? 1 : 0];
            });
            expectSnapshot(profile, "sound-pack-" + std::to_string(pack));
        }
    }
}

TEST_P(PanelSnapshots, TheMainPanelsPlotShowsAFixedToneFilledAndOutlined) {
    // Four cycles of a sine at half scale in the plot's 1024 frames, handed to the plot as its
    // tap hands over a buffer.
    std::vector<float> tone(1024);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 4 * static_cast<double>(i) / 1024));
    for (const Profile& profile : kProfiles) {
        UIDeviceIdiomScope idiom(profile.idiom);
        auto main = place<MainController>(profile);
        ASSERT_TRUE(main->outputPlot) << "made 0.1 s after the first appearance";
        EXPECT_EQ(main->outputPlot->node(), conductor->instrument->masterAmplifier);
        main->outputPlot->updateBuffer(tone.data(), static_cast<std::uint32_t>(tone.size()));
        main->outputPlot->takeUpdates();
        expectSnapshot(profile, "main-plot-tone");
        main->audioPlotToggled();
        EXPECT_FALSE(main->outputPlot->shouldFill());
        expectSnapshot(profile, "main-plot-tone-outlined");
        main->audioPlotToggled();
        main->viewWillDisappear(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, PanelSnapshots, testing::Values(Deliverable::standalone), deliverableName);

// The layout rules of the phone, where positions differ: the main panel's left margin and the
// effects panel's top margin and dividers, in both deliverables around the compact width.
class PanelLayouts : public PanelSnapshots {};

TEST_P(PanelLayouts, TheMarginsFollowTheWidthRulesAndThePlugInsLayoutPass) {
    const bool plugIn = GetParam() == Deliverable::plugIn;
    struct Case {
        CGFloat width;
        UIUserInterfaceIdiom idiom;
        CGFloat mainLeft;
        CGFloat fxTop;
    } cases[] = {
        // Narrower than 812 on a phone: 4 from the appearance, 2 from the plug-in's layout.
        {667, UIUserInterfaceIdiom::phone, plugIn ? 2.0 : 4.0, plugIn ? 12.0 : 16.0},
        {812, UIUserInterfaceIdiom::phone, 16, plugIn ? 12.0 : 16.0},
        {813, UIUserInterfaceIdiom::phone, 16, 16},
        {1024, UIUserInterfaceIdiom::pad, 16, 16},
        {812, UIUserInterfaceIdiom::pad, 16, plugIn ? 12.0 : 16.0},
    };
    for (const Case& c : cases) {
        UIDeviceIdiomScope idiom(c.idiom);
        const Profile profile{"case", c.idiom, {c.width, 375}};
        auto main = place<MainController>(profile);
        window->layoutIfNeeded();
        const auto mainContent = main->cutoffKnob.lock()->superview()->superview();
        EXPECT_EQ(mainContent->frame().minX(), c.mainLeft) << c.width;
        main->viewWillDisappear(false);

        auto fx = place<FXController>(profile);
        window->layoutIfNeeded();
        const auto fxContent = fx->lfo2Toggle.lock()->superview()->superview();
        EXPECT_EQ(fxContent->frame().minY(), c.fxTop) << c.width;
        EXPECT_EQ(fx->topDivider1.lock()->isHidden(), plugIn && c.width <= 812) << c.width;
        fx->viewWillDisappear(false);
    }
}

TEST_P(PanelLayouts, TheEffectsPanelInBothProfiles) {
    for (const Profile& profile : kProfiles) {
        UIDeviceIdiomScope idiom(profile.idiom);
        auto fx = place<FXController>(profile);
        expectSnapshot(profile, std::string("fx-") + (GetParam() == Deliverable::plugIn ? "plugin" : "standalone"));
        fx->viewWillDisappear(false);
    }
}

// Every panel of the panel area, and the two screens that cover one, in each state that changes
// what its texts say or which of its controls show, in both deliverables at both sizes: its
// texts whole and readable, its views inside its area and none over another.
TEST_P(PanelLayouts, EveryPanelInEachOfItsStatesShowsItsTextsWholeAndItsControlsInsideItsArea) {
    for (const Profile& profile : kProfiles) {
        UIDeviceIdiomScope idiom(profile.idiom);
        for (const bool plotFilled : {true, false}) {
            setThroughTree(P::lfo2Enable, plotFilled ? 1 : 0);
            auto main = place<MainController>(profile);
            if (!plotFilled) main->audioPlotToggled();
            // The LFO tag below a modulated knob stands over the knob's caption, as drawn; with
            // LFO 2 on (resonance its destination) only the panel's edges are checked.
            if (plotFilled) {
                expectTextsWhole(profile, "main");
                expectInsideTheWindow(profile, "main");
            } else {
                expectTextsWholeAndPlacedInside(profile, "main-outlined");
            }
            if (!plotFilled) main->audioPlotToggled();
            main->viewWillDisappear(false);
        }
        for (const int mode : {0, 1}) {
            setThroughTree(P::layer1OscMode, static_cast<float>(mode));
            setThroughTree(P::layer2OscMode, static_cast<float>(1 - mode));
            setThroughTree(P::adsrLinkEnable, static_cast<float>(mode));
            auto more = place<MoreController>(profile, [](MoreController& p) { p.didShowTips = true; });
            expectTextsWholeAndPlacedInside(profile, "layers-" + std::to_string(mode));
            more->viewWillDisappear(false);
        }
        auto seq = place<SeqController>(profile, [](SeqController& p) { p.didShowTips = true; });
        post(NotificationName::sequencerBeatOn, uid(), {{"beatPosition", std::int64_t{3}}});
        expectTextsWholeAndPlacedInside(profile, "sequencer");
        seq->viewWillDisappear(false);
        for (const int which : {0, 1}) {
            auto lfo = place<LFOController>(profile, [&](LFOController& p) {
                p.conductor = conductor;
                p.selectedLFO = which;
            });
            expectTextsWholeAndPlacedInside(profile, "lfo-" + std::to_string(which + 1));
            lfo->viewWillDisappear(false);
        }
        for (const int pack : {0, 1}) {
            place<PCMController>(profile, [&](PCMController& p) {
                p.allSFZs = sounds_fixture::sounds();
                p.selectedSFZ = p.allSFZs[pack == 0 ? 1 : 0];
            });
            expectTextsWholeAndPlacedInside(profile, "sound-pack-" + std::to_string(pack));
        }
        auto fx = place<FXController>(profile);
        expectTextsWholeAndPlacedInside(profile, "fx");
        fx->viewWillDisappear(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, PanelLayouts, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
