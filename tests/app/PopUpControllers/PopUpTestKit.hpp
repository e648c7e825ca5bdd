/*
 * Gives the pop-up tests a root screen, a link recorder and a fixture that puts both to work
 * without a display. A pop-up reports to TestRootScreen through the delegate interfaces; that
 * changes the engine or the keyboard and then saves through its SettingsController. A test can
 * therefore check the live objects or read the result back from the file with settingsOnDisk.
 * SetUp makes the engine and installs the link opener for the whole process, and TearDown closes
 * what is still presented and puts another opener in its place.
 */
#pragma once

#include "app/Audio/Conductor.hpp"
#include "app/PopUpControllers/AboutController.hpp"
#include "app/PopUpControllers/AboutLinks.hpp"
#include "app/PopUpControllers/PopUpKeySettingsController.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/PopUpControllers/PopUpMIDIController.hpp"
#include "app/PopUpControllers/PopUpMODController.hpp"
#include "app/PopUpControllers/TempoPopOverController.hpp"
#include "app/Shell/URLOpener.hpp"
#include "app/controls/MIDIKnob.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/presets/AppSetting.hpp"
#include "app/presets/SettingsController.hpp"
#include "app/presets/SettingsStore.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/NodeGraph.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The root screen's side of the pop-ups as the application shell specifies it, over the real
// engine owner, the real on-screen keyboard and the real settings file.
class TestRootScreen : public UIViewController,
                       public TempoPopOverDelegate,
                       public MIDISettingsPopOverDelegate,
                       public KeySettingsPopOverDelegate,
                       public ModWheelDelegate,
                       public AboutViewDelegate {
public:
    // Null until SetUp fills it; applyTempoSettings and applyMIDIChannel leave the engine alone
    // while it is null and still save.
    std::shared_ptr<Conductor> engine;
    std::shared_ptr<SynthKeyboard> keyboard = SynthKeyboard::create(600, 200, 2, 2, true);
    // Has to be declared before settings, which is built from it; members are initialised in the
    // order of their declaration.
    SettingsStore store;
    SettingsController settings{store};
    std::vector<std::shared_ptr<MIDIKnob>> knobs;
    std::vector<std::string> displayed;
    int emailEntries = 0;

    std::shared_ptr<Conductor> conductor() const override { return engine; }
    // A tempo of zero or less leaves the engine's tempo as it is, and one above 240 is cut: 300
    // sets 240. The flag is stored and saved in either case.
    void applyTempoSettings(bool loadTempoWithPreset, double tempo) override {
        settings.appSettings()->loadTempoWithPreset = loadTempoWithPreset;
        if (tempo > 0 && engine) engine->instrument->seq.tempo = std::min(tempo, 240.0);
        settings.saveAppSettings();
    }
    // A negative channel turns omni mode on and keeps the last channel. 0 to 15 select that
    // channel and turn omni mode off, so the cast below loses nothing. 16 and above change
    // nothing, but the settings are still saved.
    void applyMIDIChannel(int channel) override {
        if (engine) {
            if (channel < 0) {
                engine->omniMode = true;
            } else if (channel <= 15) {
                engine->midiChannelIn = static_cast<std::uint8_t>(channel);
                engine->omniMode = false;
            }
        }
        updateAndSaveAppSettings();
    }
    // The settings keep their own copy of the keyboard's state, so it is taken afresh on every
    // save. A change has to reach the keyboard before this call, or the former value is written.
    void updateAndSaveAppSettings() override {
        settings.conductor = engine;
        settings.keyboard.octaveCount = keyboard->octaveCount();
        settings.keyboard.labelMode = keyboard->labelMode();
        settings.keyboard.darkMode = keyboard->darkMode();
        settings.keyboard.velocitySetting = keyboard->velocitySetting();
        settings.keyboard.currentVelocity = keyboard->currentVelocity();
        settings.updateAndSaveAppSettings();
    }
    std::vector<std::shared_ptr<MIDIKnob>> knobsForMIDILearn() const override { return knobs; }
    // The keyboard is changed first because updateAndSaveAppSettings reads the values back from
    // it, not from these arguments.
    void applyKeyboardSettings(int octaveRange, int labelMode, bool darkMode) override {
        keyboard->setOctaveCount(octaveRange);
        keyboard->setLabelMode(labelMode);
        keyboard->setDarkMode(darkMode);
        keyboard->setNeedsDisplay();
        updateAndSaveAppSettings();
    }
    std::shared_ptr<SynthKeyboard> onScreenKeyboard() const override { return keyboard; }
    // Keeps one line of text for each call, in order. std::to_string writes six decimals for the
    // value, so address 3 with 0.5 becomes "3=0.500000".
    void showParameterValue(BaseParameter address, float value) override {
        displayed.push_back(std::to_string(static_cast<int>(address)) + "=" + std::to_string(value));
    }
    void changeMailingListEmail() override { ++emailEntries; }
};

// An opener that records what it was handed.
class RecordingLinks : public URLOpener {
public:
    // No browser is started; the pages stay in the order in which they were opened.
    void open(const std::string& page) override { pages.push_back(page); }
    std::vector<std::string> pages;
};

// A headless window with the test root screen in it, the virtual clock, a private home for the
// settings file and an engine owner of the deliverable under test.
class PopUpTest : public testkit::NodeGraph, public ::testing::WithParamInterface<Deliverable> {
protected:
    // The order counts: the virtual clock and the buffer length are set before the engine owner is
    // created, and the root screen has its engine before its view is first asked for.
    void SetUp() override {
        NodeGraph::SetUp();
        clock.emplace();
        // The settings' default buffer length, which the root screen applies at start.
        VLSettings::setBufferLength(VLSettings::BufferLength::samples256);
        root = UIViewController::create<TestRootScreen>();
        root->engine = Conductor::create(GetParam());
        root->view()->setFrame(window->bounds());
        window->addSubview(root->view());
        links = std::make_shared<RecordingLinks>();
        setLinkOpener(links);
        // The addresses all differ, so a test can tell from links->pages which of them a button
        // opened.
        BuildSettings pages;
        pages.storeIdentifier = "1234567890";
        pages.makersWebSite = "https://maker.example/";
        pages.makersPage = "https://maker.example/apps";
        pages.productPage = "https://maker.example/pixtorn";
        pages.productVideoPage = "https://maker.example/pixtorn/videos";
        pages.artistPage = "https://artist.example/";
        pages.artistYouTubePage = "https://video.example/artist";
        pages.artistInstagramPage = "https://photos.example/artist";
        pages.artistTwitterPage = "https://short.example/artist";
        pages.artistTikTokPage = "https://clips.example/artist";
        pages.supportEmail = "support@maker.example";
        AboutLinks::setCurrent(pages);
    }
    // The presented controllers are dismissed one by one until none is left. The root screen, and
    // with it the fixture's hold on the engine, is let go while the virtual clock still exists,
    // and the base class cleans up last.
    void TearDown() override {
        while (root->presentedViewController()) root->presentedViewController()->dismiss(false);
        root.reset();
        setLinkOpener(std::make_shared<XdgURLOpener>());
        clock.reset();
        NodeGraph::TearDown();
    }
    bool plugIn() const { return GetParam() == Deliverable::plugIn; }
    const std::shared_ptr<Conductor>& conductor() const { return root->engine; }

    // A pop-up made from its scene and shown as the root screen's pop-over.
    template <class T>
    std::shared_ptr<T> present(const std::string& storyboard, const std::string& scene,
                               const std::function<void(T&)>& prepare = {}) {
        // T has to be named by the caller, since it cannot be deduced from a lambda passed as
        // prepare. A scene that yields nothing is recorded with EXPECT, as ASSERT cannot be used
        // in a function that returns a value; the caller then gets null.
        auto popUp = popupkit::instantiate<T>(storyboard, scene);
        EXPECT_NE(popUp, nullptr) << scene;
        if (!popUp) return nullptr;
        // Runs before the presentation, so what it sets is in place when the pop-up first appears.
        if (prepare) prepare(*popUp);
        root->present(popUp, false);
        return popUp;
    }

    // The alert shown over a controller, or null.
    static std::shared_ptr<UIAlertController> alertOver(UIViewController& controller) {
        // The result is also null when something other than an alert is presented.
        return std::dynamic_pointer_cast<UIAlertController>(controller.presentedViewController());
    }
    // Keeps the order of the alert's actions, so a test can compare the whole list at once.
    static std::vector<std::string> actionTitles(const UIAlertController& alert) {
        std::vector<std::string> titles;
        for (const auto& action : alert.actions()) titles.push_back(action->title());
        return titles;
    }

    // The centre of a view in window coordinates, or of a point inside it.
    static CGPoint centreOf(const UIView& view) {
        const CGRect frame = view.frameInWindow();
        return {frame.midX(), frame.midY()};
    }
    static CGPoint pointIn(const UIView& view, CGPoint local) { return view.convert(local, nullptr); }
    // Taps the middle of a segment counted from 0. The index must not be negative: the cast to an
    // unsigned type would turn -1 into a huge number.
    void tapSegment(const UISegmentedControl& control, int index) {
        const CGRect segment = control.segmentFrame(static_cast<std::size_t>(index));
        inject.tap(pointIn(control, CGPoint(segment.midX(), segment.midY())));
    }

    // "settings.json" as the file holds it now.
    static std::shared_ptr<AppSetting> settingsOnDisk() {
        // A new store has to read the file, so a change that was made in the root screen's store
        // but not saved does not show up here.
        SettingsStore store;
        EXPECT_TRUE(store.load());
        return store.appSettings();
    }

    // Declared before the root screen, so the private home is made first and outlives it when the
    // fixture is destroyed.
    testkit::PrivateHome home;
    std::optional<VirtualClock> clock;
    // Made with the fixture, before SetUp runs, and declared before inject, which is built from
    // it.
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    UITestInjector inject{window};
    std::shared_ptr<TestRootScreen> root;
    std::shared_ptr<RecordingLinks> links;
};

// The names end up in the test's name, where GoogleTest takes only letters, digits and
// underscores. It is inline because several sources may include this header.
inline std::string deliverableName(const ::testing::TestParamInfo<Deliverable>& info) {
    return info.param == Deliverable::plugIn ? "PlugIn" : "Standalone";
}
