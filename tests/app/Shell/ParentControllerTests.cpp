/*
 * Drives a complete root screen the way a user, a host or the engine would: tests open it, act
 * through taps, drags, posted notifications or the parameter tree, let the main loop run with
 * settle(), then read labels, panels and saved settings. The settings store, the notification
 * center and the engine manager are shared by the whole process, so state can pass from one screen
 * to the next. Loops that open several screens therefore detach each one from its conductor's MIDI
 * and release it before the next pass, and those that depend on launch settings also reset them
 * first.
 */
#include "RootScreenFixture.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Shell/IntroController.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/KeyboardContainer.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/StepLabel.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/TempoLabel.hpp"
#include "app/controls/TopNavButton.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIDeviceMachineScope.hpp"
#include "platform/uikit/UILabel.hpp"

#include <nlohmann/json.hpp>

using namespace rootscreen_test;

namespace {

// Comparing this list with a one-element vector checks two things at once: the right button is
// selected, and no other button is. The shared pointers compare by identity, so an equal-looking
// button would not pass.
std::vector<std::shared_ptr<TopNavButton>> selectedButtons(const ParentController& screen) {
    std::vector<std::shared_ptr<TopNavButton>> selected;
    for (const auto& button : screen.topNavButtons)
        if (button->isSelected()) selected.push_back(button);
    return selected;
}

// Parsing runs with exceptions off, so malformed text gives a discarded value instead of throwing.
// A missing file gives a null value; indexing that by key yields null again, so the caller's
// expectation fails in the ordinary way.
nlohmann::json settingsOnDisk(const std::filesystem::path& file) {
    const auto text = platform::readWholeFile(file);
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
}

// The notification's name is the parameter's identifier and its object is the instrument's uid. An
// empty object stands for the owner's own instrument, so a table can write "" for the normal case
// and some other uid for a foreign instrument.
void postParameter(const Conductor& owner, BaseParameter parameter, float value, std::string object = {}) {
    LocalNotificationCenter::shared().center()->post(
        std::string(identifier(parameter)), object.empty() ? owner.instrument->uid : object,
        {{NotificationUserInfoKey::normalized, value}, {NotificationUserInfoKey::param, parameter}});
}

// The label is reached through a weak handle, so this needs an open screen that still holds it.
std::string displayed(const ParentController& screen) {
    return screen.displayLabel.lock()->text();
}

} // namespace

TEST_F(RootScreenTest, LoadingMakesEveryPanelAndShowsTheMainPanelWithOnlyItsButtonSelected) {
    open();
    const auto owner = screen->conductor();
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->deliverable, Deliverable::standalone);
    EXPECT_TRUE(VLManager::engine()->isRunning());
    for (auto panel : {ChildView::mainView, ChildView::presetsView, ChildView::moreView, ChildView::fxView,
                       ChildView::seqView, ChildView::aboutView}) {
        EXPECT_NE(screen->panelController(panel), nullptr) << static_cast<int>(panel);
        EXPECT_EQ(screen->panelController(panel)->parent().get(), screen.get()) << static_cast<int>(panel);
    }
    EXPECT_EQ(screen->mainController()->conductor, owner);
    EXPECT_EQ(screen->topChildView, ChildView::mainView);
    // An assertion, not an expectation, because front() on an empty list in the next check would
    // be undefined.
    ASSERT_EQ(screen->topContainerView.lock()->subviews().size(), 1u);
    EXPECT_EQ(screen->topContainerView.lock()->subviews().front(), screen->mainController()->view());
    EXPECT_EQ(selectedButtons(*screen), std::vector<std::shared_ptr<TopNavButton>>{screen->mainButton.lock()});
    EXPECT_EQ(screen->topNavButtons.size(), 6u);
    EXPECT_EQ(screen->wheelsHeaderButton.lock(), nullptr) << "the standalone program removes the header buttons";
    EXPECT_EQ(screen->panicHeaderButton.lock(), nullptr);
    EXPECT_EQ(screen->keyboardView()->firstOctave(), 2);
    EXPECT_TRUE(screen->keyboardView()->polyphonicMode());
    // The cast turns the screen into its delegate base, so both sides are addresses of the same
    // base subobject. With several bases, the address of the whole object could differ.
    EXPECT_EQ(screen->aboutController()->delegate.lock().get(), static_cast<AboutViewDelegate*>(screen.get()));
}

TEST_F(RootScreenTest, ThePlugInsScreenStartsNothingAndCountsOneLaunchAtMost) {
    open(Deliverable::plugIn, false);
    EXPECT_EQ(screen->conductor(), nullptr);
    EXPECT_FALSE(screen->wheelsHeaderButton.lock()->isHidden());
    EXPECT_TRUE(screen->moreButton.lock()->isHidden());
    EXPECT_TRUE(screen->keyboardContainerView.lock()->isHidden());
    EXPECT_EQ(screen->panicHeaderButton.lock()->backgroundColor(), ParentController::headerButtonColor());
    // The appearance pair is repeated on one screen without reopening it. The count must already
    // be 1 after the first pass and still be 1 after the third, so counting per appearance would
    // fail on the second.
    for (int appearance = 0; appearance < 3; ++appearance) {
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
        settle();
        EXPECT_EQ(screen->appSettings()->launches, 1) << "appearance " << appearance;
    }
    // Reads the file as well, since a count held only in memory would pass the checks inside the
    // loop.
    EXPECT_EQ(settingsOnDisk(settingsFile())["launches"], 1);
}

TEST_F(RootScreenTest, TheFirstRunChoosesTheBufferByDeviceAndShowsTheIntroduction) {
    // The last two rows share the pad idiom but expect different sizes, 512 and 1024, so the
    // choice has to look at the machine string and not only at the idiom.
    const struct {
        const char* name;
        UIUserInterfaceIdiom idiom;
        const char* machine;
        int samples;
    } cases[] = {
        {"phone", UIUserInterfaceIdiom::phone, "iPhone10,3", 1024},
        {"pad", UIUserInterfaceIdiom::pad, "iPad8,1", 512},
        {"iPad 4", UIUserInterfaceIdiom::pad, "iPad3,4", 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        // 256 is none of the expected sizes, so a passing check proves that opening the screen
        // wrote the value. Without this, a size left by the previous row could pass for a fresh
        // choice.
        VLSettings::setBufferLength(VLSettings::BufferLength::samples256);
        // Both scopes are made before the screen opens, because the buffer is chosen during
        // start-up, and they last until the end of this pass.
        UIDeviceIdiomScope idiom(c.idiom);
        UIDeviceMachineScope machine(c.machine);
        open(Deliverable::standalone, true, true);
        EXPECT_EQ(VLSettings::bufferLength().samplesCount(), c.samples);
        auto intro = std::dynamic_pointer_cast<IntroController>(screen->presentedViewController());
        ASSERT_TRUE(intro) << "the first run shows the introduction";
        EXPECT_EQ(intro->titleLabel()->text(), "Primara Pixtorn");
        tap(intro->closeButton());
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_FALSE(screen->appSettings()->firstRun);
        EXPECT_EQ(settingsOnDisk(settingsFile())["firstRun"], false);
        // Must come before the reset: it reaches the conductor through the screen and passes the
        // screen by reference.
        screen->conductor()->midi->removeListener(*screen);
        screen.reset();
    }
}

TEST_F(RootScreenTest, LaunchCountsDecideTheIntroductionTheTipsAndTheLockExplanation) {
    // The counts are the values stored before opening, and the decision uses them before the
    // increment. A stored 6 becomes 7 during the launch yet shows no introduction, while a stored
    // 7 does. Multiples of seven count only up to 21, so 28 shows nothing.
    const struct {
        std::int64_t launches;
        bool introduction;
    } cases[] = {{1, false}, {6, false}, {7, true}, {14, true}, {21, true}, {22, false}, {28, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launches);
        resetSettings();
        auto settings = SettingsStore::shared().appSettings();
        // Cleared because a first run shows the introduction whatever the count, which would hide
        // the effect of the launch number.
        settings->firstRun = false;
        settings->launches = c.launches;
        settings->numberOfTipsShown = 1;
        ASSERT_TRUE(SettingsStore::shared().save());
        open(Deliverable::standalone, true, true);
        EXPECT_EQ(screen->presentedViewController() != nullptr, c.introduction);
        EXPECT_EQ(screen->appSettings()->launches, c.launches + 1);
        EXPECT_TRUE(screen->moreController()->didShowTips) << "the second appearance marks the tips shown";
        EXPECT_TRUE(screen->seqController()->didShowTips);
        // The threshold also applies to the stored count: of these rows, 21, 22 and 28 explain the
        // lock, and 14 does not.
        EXPECT_EQ(screen->seqController()->shownLockPopUp, c.launches > 20);
        screen->dismiss(false);
        screen->conductor()->midi->removeListener(*screen);
        screen.reset();
    }
}

// Whatever the launch count, every presentation of the first appearance is shown: the review
// prompt of the seventh launch waits for the introduction of the same launch to close.
TEST_F(RootScreenTest, NoPresentationIsRefusedOnAnyLaunchCountAndTheReviewPromptFollowsTheIntroduction) {
    // The first run, the counts with and without the introduction, the review's, and after.
    for (const std::int64_t launches : {0, 1, 6, 7, 8, 14, 21, 22, 28}) {
        SCOPED_TRACE(launches);
        resetSettings();
        auto settings = SettingsStore::shared().appSettings();
        // A count of 0 doubles as the first run; every other row is a returning user.
        settings->firstRun = launches == 0;
        settings->launches = launches;
        ASSERT_TRUE(SettingsStore::shared().save());
        // Capturing starts before the screen opens so that messages logged during start-up are
        // included.
        platform::CapturedLog log;
        open(Deliverable::standalone, true, true);
        settle(4.0);
        // Looks up the presented controller afresh at each call, and gives null when nothing is
        // presented or when it is something other than an alert.
        const auto alert = [&] { return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController()); };
        if (launches == 7) {
            ASSERT_TRUE(std::dynamic_pointer_cast<IntroController>(screen->presentedViewController()))
                << "the introduction stays until it is closed";
            // Waits far longer than the prompt needs once the introduction has closed. If the
            // prompt ran on its own timer it would come up, or be refused and logged, during these
            // ten seconds.
            settle(10.0);
            tap(std::dynamic_pointer_cast<IntroController>(screen->presentedViewController())->closeButton());
            settle(1.0);
            ASSERT_TRUE(alert()) << "the review prompt follows the introduction";
            EXPECT_EQ(alert()->title(), "THANK YOU!");
        } else {
            // Other alerts are allowed here; only the one with this title is ruled out.
            EXPECT_FALSE(alert() && alert()->title() == "THANK YOU!");
        }
        // Checked for each launch count, because a refused presentation leaves no trace on the
        // screen, only a log message.
        for (const auto& message : log.messages())
            EXPECT_EQ(message.find("already presenting"), std::string::npos) << message;
        if (screen->presentedViewController()) screen->dismiss(false);
        screen->conductor()->midi->removeListener(*screen);
        screen.reset();
    }
}

TEST_F(RootScreenTest, ParameterValuesShowOnTheDisplayAndThePresetNameReturnsAfterTheLast) {
    open();
    auto owner = screen->conductor();
    owner->isFullyLoaded = true;
    owner->isPresetLoaded = true;
    owner->currentPreset = InstrumentPreset("Warm Pad");

    postParameter(*owner, BaseParameter::cutoff, 0.5f);
    settle();
    const std::string shown = displayed(*screen);
    EXPECT_EQ(shown, std::string(displayName(BaseParameter::cutoff)) + ": " + displayValue(BaseParameter::cutoff, 0.5f));
    settle(1.0);
    postParameter(*owner, BaseParameter::resonance, 0.25f);
    // Measures from the second value. A restore timer left over from the first would have fired by
    // now and brought the preset name back, so the second value has to cancel or postpone it.
    settle(2.0);
    EXPECT_NE(displayed(*screen), "Warm Pad") << "2.6 s after the first value, the second still shows";
    // With the previous wait this makes 2.7 s since the last value. The name must therefore return
    // somewhere between 2.0 and 2.7 s after it; a change to the display's hold time outside that
    // window fails here or just above.
    settle(0.7);
    EXPECT_EQ(displayed(*screen), "Warm Pad");

    // Values that never show, and notifications of another instrument.
    const struct {
        const char* name;
        BaseParameter parameter;
        double linked;
        std::string object;
        bool shows;
    } cases[] = {
        {"master volume", BaseParameter::mainVolume, 0, "", false},
        {"second release, envelopes linked", BaseParameter::release2, 1, "", false},
        {"second release, envelopes apart", BaseParameter::release2, 0, "", true},
        {"another instrument", BaseParameter::cutoff, 0, "OTHER-UID", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Outlasts the hold time of a value shown by the previous row. Otherwise its delayed
        // return to the preset name could overwrite the marker text and look like a shown value.
        settle(3);
        screen->updateDisplay("idle");
        settle();
        owner->instrument->isADSRLinkEnabled = c.linked;
        postParameter(*owner, c.parameter, 0.3f, c.object);
        settle();
        // Anything other than the marker counts as shown, so the exact text is not checked here.
        EXPECT_EQ(displayed(*screen) != "idle", c.shows) << displayed(*screen);
    }

    // With no current preset, the display falls back to a fixed title once the value's time is up.
    owner->currentPreset.reset();
    postParameter(*owner, BaseParameter::cutoff, 0.5f);
    settle(3);
    EXPECT_EQ(displayed(*screen), "Primara Pixtorn");
}

TEST_F(RootScreenTest, ADelayTimeAboveTwoSecondsReadsMaxTime) {
    open();
    auto owner = screen->conductor();
    (*owner->instrument->delay)->setTime(2.5);
    // Calls the display directly instead of posting a notification. The delay already holds 2.5,
    // so the label must carry the fixed words in place of a formatted number.
    screen->showParameterValue(BaseParameter::delayTime, 1.0f);
    settle();
    EXPECT_EQ(displayed(*screen), std::string(displayName(BaseParameter::delayTime)) + ": Max Time");
}

TEST_F(RootScreenTest, TheTempoDisplayShowsTheWholeTempoAndItsRoundedTenth) {
    open();
    // The text truncates while the value rounds: 120.96 reads "120" but has the value 121. The
    // tenths digit is rounded on its own, so .96 becomes ten tenths, wraps to 0 and is hidden,
    // whereas .5 shows as 5.
    const struct {
        double tempo;
        const char* text;
        double value;
        bool tenthsHidden;
        const char* tenths;
    } cases[] = {{120.0, "120", 120, true, "0"}, {120.5, "120", 121, false, "5"}, {120.96, "120", 121, true, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        screen->conductor()->instrument->seq.tempo = c.tempo;
        screen->updateTempoDisplay();
        settle();
        EXPECT_EQ(screen->tempoLabel.lock()->text(), c.text);
        EXPECT_EQ(screen->tempoLabel.lock()->value(), c.value);
        EXPECT_EQ(screen->tempoDecimalLabel.lock()->isHidden(), c.tenthsHidden);
        // A hidden label's text is not part of the contract, so it is compared only when visible.
        if (!c.tenthsHidden) {
            EXPECT_EQ(screen->tempoDecimalLabel.lock()->text(), c.tenths);
        }
    }
}

TEST_F(RootScreenTest, TheDisplayTogglesThePresetsPanelAndTheSequencerLabelSelectsItsButton) {
    open();
    // Leaves the main panel first. Closing the presets panel must then return to this one, which
    // tells a remembered panel apart from a fixed default.
    tap(screen->pcmButton.lock());
    EXPECT_EQ(screen->topChildView, ChildView::moreView);
    tap(screen->presetLabelButton.lock());
    EXPECT_EQ(screen->topChildView, ChildView::presetsView);
    EXPECT_TRUE(screen->isPresetsPanelVisible);
    // The presets panel opens from the display and not from a navigation button, so while it is up
    // no button is selected. The second tap has to restore the earlier selection along with the
    // panel.
    EXPECT_TRUE(selectedButtons(*screen).empty());
    tap(screen->presetLabelButton.lock());
    EXPECT_EQ(screen->topChildView, ChildView::moreView);
    EXPECT_EQ(selectedButtons(*screen), std::vector<std::shared_ptr<TopNavButton>>{screen->pcmButton.lock()});

    screen->seqLabelOnTapped();
    EXPECT_EQ(screen->topChildView, ChildView::seqView);
    EXPECT_EQ(selectedButtons(*screen), std::vector<std::shared_ptr<TopNavButton>>{screen->seqButton.lock()});
}

TEST_F(RootScreenTest, PresetLoadedOfItsOwnInstrumentSavesTheUidAndShowsTheName) {
    open();
    auto owner = screen->conductor();
    InstrumentPreset preset("Glass Bells");
    // Set before any notification, so the check after the two ignored posts also shows that
    // assigning the preset does not by itself save its uid.
    owner->currentPreset = preset;
    const auto& center = LocalNotificationCenter::shared().center();

    // Both posts carry the real preset, so only the object can cause them to be ignored: the first
    // names a different instrument and the second has none.
    center->post(NotificationName::presetLoaded, std::string("OTHER-UID"), {{NotificationUserInfoKey::preset, preset}});
    center->post(NotificationName::presetLoaded, std::any(), {{NotificationUserInfoKey::preset, preset}});
    settle(0.3);
    EXPECT_NE(screen->appSettings()->currentPresetUID, preset.uid) << "another instrument's or no object is ignored";

    center->post(NotificationName::presetLoaded, owner->instrument->uid, {{NotificationUserInfoKey::preset, preset}});
    settle(0.3);
    EXPECT_EQ(screen->appSettings()->currentPresetUID, preset.uid);
    EXPECT_EQ(displayed(*screen), "Glass Bells");
    EXPECT_EQ(settingsOnDisk(settingsFile())["currentPresetUID"], preset.uid);
}

TEST_F(RootScreenTest, MIDIEchoesLightTheKeysInTheProgramButNotInThePlugIn) {
    for (auto deliverable : {Deliverable::standalone, Deliverable::plugIn}) {
        SCOPED_TRACE(deliverable == Deliverable::standalone ? "standalone" : "plug-in");
        open(deliverable);
        // The plug-in's screen opens without a conductor, so one is made and handed over. Keeping
        // it in a local also gives both variants the same way to post and to detach at the end.
        auto owner = screen->conductor() ? screen->conductor() : Conductor::create(Deliverable::plugIn);
        if (!screen->conductor()) screen->setConductor(owner);
        LocalNotificationCenter::shared().center()->post(NotificationName::keyPressedViaMIDI, owner->instrument->uid,
                                                         {{NotificationUserInfoKey::key, std::uint8_t{60}}});
        settle();
        // The post is identical in both passes, so the different result comes from the deliverable
        // alone.
        EXPECT_EQ(screen->keyboardView()->onKeys().contains(60), deliverable == Deliverable::standalone);
        owner->midi->removeListener(*screen);
        screen.reset();
    }
}

TEST_F(RootScreenTest, AnIdleProgramGivesTheMainLoopNothingToWakeFor) {
    open();
    // The start-up's delayed steps run within the first seconds.
    settle(10);
    // Sampled only after start-up has settled, so its delayed steps are not counted. The
    // difference must be exactly zero: even one repeating timer or poll would raise it within the
    // minute.
    const auto before = RunLoop::main().workCount();
    settle(60);
    EXPECT_EQ(RunLoop::main().workCount() - before, 0u) << "an idle minute wakes the main loop";
    // Engine work from the render thread still reaches the screen on the next pass.
    {
        // The scope ends before settle() runs, so the change is posted as render-thread work while
        // its delivery happens in an ordinary main-loop pass.
        platform::RenderThreadScope render;
        screen->conductor()->postParameterChange(BaseParameter::cutoff, 0.25f);
    }
    settle();
    // rfind from position 0 tests only whether the text starts with the parameter's name and a
    // colon; the formatted value is left open.
    EXPECT_EQ(displayed(*screen).rfind(std::string(displayName(BaseParameter::cutoff)) + ":", 0), 0u)
        << displayed(*screen);
}

TEST_F(RootScreenTest, ThePanelShownAppearsWithTheScreenAndASwappedPanelAppearsOrDisappearsWithTheSwap) {
    open();
    auto owner = screen->conductor();
    // Reads through the tree by address, so the result is the parameter's own value and not what a
    // knob happens to show.
    const auto treeValue = [&](BaseParameter parameter) {
        return owner->parameterTree->parameterWithAddress(owner->parameter(parameter)->param->address())->value();
    };
    // Settles after writing so that observers of the tree have run before the caller looks at a
    // knob.
    const auto setThroughTree = [&](BaseParameter parameter, float value) {
        owner->parameterTree->parameterWithAddress(owner->parameter(parameter)->param->address())->setValue(value);
        settle();
    };
    // Screen y grows downwards, so subtracting 40 moves up, which raises the knob. The callers
    // check only that the value grew, not by how much, so the knob's sensitivity can change
    // without breaking them.
    const auto dragUp = [&](const std::shared_ptr<UIView>& knob) {
        const CGPoint middle = centreOf(knob);
        inject.drag(middle, {middle.x + 12, middle.y - 40}, 4);
        settle();
    };

    // The main panel shows with the screen: its knob edits its parameter and follows the tree.
    auto cutoff = screen->mainController()->cutoffKnob.lock();
    // A low starting value leaves room for the upward drag to raise it; starting at the maximum,
    // the later comparison could not succeed.
    setThroughTree(BaseParameter::cutoff, 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(cutoff->value()), 0.25f) << "the shown panel follows the tree";
    dragUp(cutoff);
    EXPECT_GT(treeValue(BaseParameter::cutoff), 0.25f) << "the shown panel's knob reaches the engine";

    // Swapped out, it no longer follows; swapped in, the effects panel's knob edits its parameter.
    tap(screen->fxButton.lock());
    ASSERT_EQ(screen->topChildView, ChildView::fxView);
    setThroughTree(BaseParameter::cutoff, 0.75f);
    // The knob is still held by the test after its panel is swapped out, which is what allows its
    // stale value to be read.
    EXPECT_NE(static_cast<float>(cutoff->value()), 0.75f) << "a hidden panel observes nothing";
    auto speed = screen->fxController()->phaserSpeedKnob.lock();
    setThroughTree(BaseParameter::phaserSpeed, 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(speed->value()), 0.2f);
    dragUp(speed);
    EXPECT_GT(treeValue(BaseParameter::phaserSpeed), 0.2f);

    // Back on the main panel, it shows what changed while it was hidden.
    tap(screen->mainButton.lock());
    // Nothing writes to the tree after the tap, so the knob can only have this value if the panel
    // reads the current parameters when it appears. Observing later changes alone would leave it
    // stale.
    EXPECT_FLOAT_EQ(static_cast<float>(cutoff->value()), 0.75f);
}
