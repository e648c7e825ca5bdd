/*
 * Checks the MIDI settings pop-up by tapping its controls and reading the outcome from the pop-up,
 * the conductor and the settings file. The fixture copies the conductor's state into the pop-up
 * and makes the root screen its delegate, so a change goes from control to pop-up to delegate to
 * engine and file. Tests of the fixture run once for the standalone and once for the plug-in, and
 * only the sleep test expects different results. An alert raised on the way has to be answered
 * before the next tap.
 */
#include "PopUpTestKit.hpp"

#include "app/PopUpControllers/SleepSwitch.hpp"
#include "app/controls/MIDICell.hpp"
#include "app/controls/Stepper.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/ToggleSwitch.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UITableView.hpp"

namespace {

class SettingsPopUp : public PopUpTest {
protected:
    // The idle timer flag and the buffer length belong to the process, not to the fixture, so a
    // value left by one test would be the next one's starting point. 256 samples is the default
    // the buffer test expects on opening.
    void TearDown() override {
        sleepswitch::setIdleTimerDisabled(false);
        VLSettings::setBufferLength(VLSettings::BufferLength::samples256);
        PopUpTest::TearDown();
    }
    // Presented as the root screen prepares it.
    std::shared_ptr<PopUpMIDIController> open() {
        // The values are copied at opening, so a test that needs another starting state must set
        // the conductor before it calls this.
        return present<PopUpMIDIController>("PopUps", "PopUpMIDIController", [&](PopUpMIDIController& p) {
            p.delegate = std::static_pointer_cast<MIDISettingsPopOverDelegate>(root);
            // Channels count from 0 and -1 stands for omni. The stepper and the label show one
            // more, so -1 reads as 0 and channel 0 as 1.
            p.userChannelIn = conductor()->omniMode ? -1 : conductor()->midiChannelIn.load();
            p.backgroundAudioEnabled = conductor()->backgroundAudioEnabled;
            // The engine's taper can be any number while the segment has three choices, so the
            // nearest one is shown.
            p.velocityTaperSetting = nearestVelocityTaper(conductor()->velocityTaper());
        });
    }
    // Aims at the middle of the plus sign's bounds, which are in the stepper's own coordinates.
    void tapPlus(const Stepper& stepper) {
        const CGRect plus = stepper.plusPath().bounds();
        inject.tap(pointIn(stepper, CGPoint(plus.midX(), plus.midY())));
    }
};

} // namespace

TEST(VelocityTaper, ThePresetCaseIsTheNearestTaperWithTiesGoingDown) {
    struct Case { double taper; VelocityTaper expected; };
    // The tapers are 0.4, 1.0 and 4.0. 2.5 lies 1.5 from both normal and hard and goes down to
    // normal; 0.7 lies midway between soft and normal and goes down to soft. 0.8 is only 0.2 from
    // normal.
    const Case cases[] = {{4.0, VelocityTaper::hard},   {3.0, VelocityTaper::hard}, {2.5, VelocityTaper::normal},
                          {1.0, VelocityTaper::normal}, {0.8, VelocityTaper::normal}, {0.7, VelocityTaper::soft},
                          {0.6, VelocityTaper::soft},   {0.4, VelocityTaper::soft}};
    for (const auto& c : cases) EXPECT_EQ(nearestVelocityTaper(c.taper), c.expected) << c.taper;
    EXPECT_EQ(velocityTaperValue(VelocityTaper::soft), 0.4);
    EXPECT_EQ(velocityTaperValue(VelocityTaper::normal), 1.0);
    EXPECT_EQ(velocityTaperValue(VelocityTaper::hard), 4.0);
}

TEST_P(SettingsPopUp, OmniShowsZeroAndSteppingUpListensToChannelOneAndSaves) {
    const auto popUp = open();
    // Without omni at the start the single step below would prove nothing, so the test stops here.
    ASSERT_TRUE(conductor()->omniMode);
    EXPECT_EQ(popUp->channelStepper()->value(), 0);
    EXPECT_EQ(popUp->channelLabel()->text(), "MIDI Channel In: Omni");
    tapPlus(*popUp->channelStepper());
    EXPECT_EQ(popUp->channelLabel()->text(), "MIDI Channel In: 1");
    EXPECT_FALSE(conductor()->omniMode);
    // The label says 1 while the engine and the file hold 0, since only the display counts from
    // one.
    EXPECT_EQ(conductor()->midiChannelIn.load(), 0);
    const auto saved = settingsOnDisk();
    EXPECT_FALSE(saved->omniMode);
    EXPECT_EQ(saved->midiChannel, 0);
}

TEST_P(SettingsPopUp, TheTaperSegmentsSetTheEngineAndTheFile) {
    // 3.0 is none of the presets; it is 1 away from hard and 2 from normal, so the last segment
    // must be selected.
    ASSERT_TRUE(conductor()->setVelocityTaper(3.0));
    const auto popUp = open();
    EXPECT_EQ(popUp->velocityTaperSegment()->selectedSegmentIndex(), 2);
    tapSegment(*popUp->velocityTaperSegment(), 0);
    EXPECT_EQ(popUp->velocityTaperSetting, VelocityTaper::soft);
    // The preset's own value replaces the 3.0 exactly; it is not blended with what was there.
    EXPECT_EQ(conductor()->velocityTaper(), 0.4);
    EXPECT_EQ(settingsOnDisk()->velocityTaper, 0.4);
}

TEST_P(SettingsPopUp, TheBufferSegmentSetsTheLengthAsksTheSessionAndSavesEvenWhenRefused) {
    const auto popUp = open();
    // The raw value is the segment's index plus five: segment 1 gives 6 and segment 5 gives 10,
    // which is 1024 samples, two to the tenth.
    EXPECT_EQ(popUp->bufferSizeSegmentedControl()->selectedSegmentIndex(), 3) << "256 samples by default";
    tapSegment(*popUp->bufferSizeSegmentedControl(), 1);
    EXPECT_EQ(VLSettings::bufferLength().rawValue(), 6);
    EXPECT_DOUBLE_EQ(AVAudioSession::sharedInstance()->preferredIOBufferDuration(), VLSettings::bufferLength().duration());
    EXPECT_EQ(settingsOnDisk()->bufferLengthRawValue, 6);

    // Capturing starts after the successful change and before the refused one, so the lines
    // searched below come from the refusal.
    platform::CapturedLog log;
    // Makes the session refuse the duration with a text of the test's own, which must turn up
    // again in the log.
    AVAudioSession::sharedInstance()->failCalls(AVAudioSession::Call::setPreferredIOBufferDuration,
                                                Error::withDescription("session", 1, "the period is the server's"));
    tapSegment(*popUp->bufferSizeSegmentedControl(), 5);
    // The session is shared by the whole process, so the failure is lifted before anything else
    // can meet it.
    AVAudioSession::sharedInstance()->clearFailures();
    EXPECT_EQ(VLSettings::bufferLength().rawValue(), 10);
    EXPECT_EQ(settingsOnDisk()->bufferLengthRawValue, 10) << "a refused request is still saved";
    const auto messages = log.messages();
    // Looks for fragments rather than whole lines, which leaves the printed duration out of the
    // comparison.
    const auto has = [&](const std::string& text) {
        return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("VLSettings Error: Cannot set Preferred IOBufferDuration to ")) << testing::PrintToString(messages);
    EXPECT_TRUE(has(" ( = 1024 samples)"));
    EXPECT_TRUE(has("VLSettings Error: the period is the server's)"));
}

TEST_P(SettingsPopUp, TheLearnResetClearsEveryKnobSavesAndAlertsEvenWithoutADelegate) {
    auto knob = UIView::create<MIDIKnob>(CGRect(0, 0, 60, 60));
    knob->setParameter(conductor()->parameter(BaseParameter::cutoff));
    knob->setMidiCC(74);
    // The assignment is held twice, by the knob and by its parameter, and the reset has to clear
    // both.
    knob->parameter()->midiControllers = std::vector<std::uint8_t>{74};
    // The reset reaches knobs through the root screen's list, so the test's knob takes the place
    // of those in it.
    root->knobs = {knob};
    auto popUp = open();
    inject.tap(centreOf(*popUp->resetButton()));
    EXPECT_EQ(knob->midiCC(), MIDILearnable::kNoController);
    EXPECT_TRUE(knob->parameter()->midiControllers.empty());
    // The button is a trigger and must not stay lit after its tap.
    EXPECT_EQ(popUp->resetButton()->value(), 0);
    EXPECT_FALSE(popUp->resetButton()->isSelected());
    auto alert = alertOver(*popUp);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "MIDI Learn Reset");
    EXPECT_EQ(alert->message(), "All MIDI learn knob assignments have been removed.");
    EXPECT_EQ(actionTitles(*alert), std::vector<std::string>{"Ok"});
    const auto saved = settingsOnDisk();
    ASSERT_NE(saved, nullptr);
    // Every saved definition is checked, not just the cutoff's, because the reset covers all
    // assignments.
    for (const auto& definition : saved->midiCCs) EXPECT_TRUE(definition.ccs.empty()) << definition.identifier;
    alert->choose(0);

    // The first alert has been answered, so the one found now comes from the second call, made
    // with nobody to pass the reset on to.
    popUp->delegate.reset();
    popUp->resetMIDILearn();
    ASSERT_NE(alertOver(*popUp), nullptr);
    EXPECT_EQ(alertOver(*popUp)->title(), "MIDI Learn Reset");
}

TEST_P(SettingsPopUp, DontSleepIsTheStandalonesAndOnlyExplainedInThePlugIn) {
    auto popUp = open();
    EXPECT_FALSE(popUp->sleepToggle()->isOn());
    inject.tap(centreOf(*popUp->sleepToggle()));
    auto alert = alertOver(*popUp);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Don't Sleep Mode");
    // The tap on the plug-in's switch only brings up the explanation: the idle timer and the
    // background audio switch stay as they were.
    if (plugIn()) {
        EXPECT_EQ(alert->message(), "This mode is only available in stand alone mode.");
        EXPECT_FALSE(sleepswitch::isIdleTimerDisabled());
        EXPECT_EQ(popUp->backgroundAudioToggle()->alpha(), 1);
        alert->choose(0);
        popUp->refreshControls();
        EXPECT_FALSE(popUp->sleepToggle()->isOn()) << "the plug-in always shows it off";
        return;
    }
    EXPECT_EQ(alert->message(), "This mode is great for playing live. Background audio will also stay on. Note: It will "
                                "use more power and could drain your battery faster");
    EXPECT_TRUE(sleepswitch::isIdleTimerDisabled());
    // Sleep prevention keeps background audio on by itself, so its switch and the energy note fade
    // out until the mode is turned off again.
    EXPECT_EQ(popUp->backgroundAudioToggle()->alpha(), 0);
    EXPECT_EQ(popUp->energyLabel()->alpha(), 0);
    alert->choose(0);
    inject.tap(centreOf(*popUp->sleepToggle()));
    // Only turning the mode on needs explaining; turning it off raises no alert.
    EXPECT_EQ(alertOver(*popUp), nullptr);
    EXPECT_FALSE(sleepswitch::isIdleTimerDisabled());
    EXPECT_EQ(popUp->backgroundAudioToggle()->alpha(), 1);
    EXPECT_EQ(popUp->energyLabel()->alpha(), 1);
}

TEST_P(SettingsPopUp, BackgroundAudioWarnsWhenTurnedOnAndSavesBothWays) {
    auto popUp = open();
    inject.tap(centreOf(*popUp->backgroundAudioToggle()));
    EXPECT_TRUE(conductor()->backgroundAudioEnabled);
    EXPECT_TRUE(settingsOnDisk()->backgroundAudioOn);
    auto alert = alertOver(*popUp);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Important");
    EXPECT_EQ(alert->message(), "Background audio will drain the battery faster. Please turn off when not in use.");
    alert->choose(0);
    inject.tap(centreOf(*popUp->backgroundAudioToggle()));
    // The battery warning belongs to turning on, but the file is written in both directions.
    EXPECT_EQ(alertOver(*popUp), nullptr);
    EXPECT_FALSE(conductor()->backgroundAudioEnabled);
    EXPECT_FALSE(settingsOnDisk()->backgroundAudioOn);
}

TEST_P(SettingsPopUp, TheInputTableListsTheEnginesInputsAndATapOpensOrClosesOne) {
    // Set before opening, so that the table is built from exactly one open and one closed input.
    conductor()->midiInputs = {{"Keys", true}, {"Pads", false}};
    auto popUp = open();
    auto table = popUp->inputTable();
    // Cells exist only once the table has been laid out.
    table->layoutIfNeeded();
    ASSERT_EQ(table->numberOfRows(), 2);
    auto pads = std::dynamic_pointer_cast<MIDICell>(table->cellForRow(IndexPath::forRow(1)));
    ASSERT_NE(pads, nullptr);
    EXPECT_EQ(pads->cellLabel()->text(), "Pads");
    EXPECT_EQ(pads->accessoryType(), UITableViewCell::AccessoryType::none);
    inject.tap(centreOf(*pads));
    table->layoutIfNeeded();
    EXPECT_TRUE(conductor()->midiInputs[1].isOpen);
    // The cell is fetched again, since the table may have replaced it while updating the row.
    pads = std::dynamic_pointer_cast<MIDICell>(table->cellForRow(IndexPath::forRow(1)));
    EXPECT_EQ(pads->accessoryType(), UITableViewCell::AccessoryType::checkmark);
    // The checkmark alone shows that an input is open, so the row must not stay selected.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // Keys started open, so the same tap closes it.
    inject.tap(centreOf(*table->cellForRow(IndexPath::forRow(0))));
    EXPECT_FALSE(conductor()->midiInputs[0].isOpen);
}

TEST_P(SettingsPopUp, TheTipsButtonLeadsToTheTipsScreen) {
    auto popUp = open();
    inject.tap(centreOf(*popUp->midiTipsButton()));
    EXPECT_EQ(popUp->midiTipsButton()->value(), 0);
    const auto tips = popUp->presentedViewController();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->sceneIdentifier(), "MIDITips");
}

TEST_P(SettingsPopUp, RestoringAsksFirstAndSaysWhetherItWorked) {
    auto popUp = open();
    inject.tap(centreOf(*popUp->restoreFactoryPresets()));
    auto confirm = alertOver(*popUp);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title(), "Restore Presets");
    EXPECT_EQ(confirm->message(), "Are you sure you want to restore the Factory Presets? Note: This will not overwrite "
                                  "your custom created/named presets");
    // The order matters to the calls of choose below: 0 cancels and 1 restores.
    EXPECT_EQ(actionTitles(*confirm), (std::vector<std::string>{"Cancel", "Okay! 👍🏼"}));
    EXPECT_EQ(popUp->restoreFactoryPresets()->value(), 0);
    confirm->choose(0);
    EXPECT_EQ(alertOver(*popUp), nullptr) << "Cancel restores nothing";

    // The build's factory banks come back; without an assets bundle nothing can be.
    conductor()->presetsList = PresetsManager::create({});
    // Called directly, as the button's tap has been checked above; choosing 1 must then replace
    // the question with a second alert that tells the result.
    popUp->confirmRestoreFactoryPresets();
    alertOver(*popUp)->choose(1);
    ASSERT_NE(alertOver(*popUp), nullptr);
    EXPECT_EQ(alertOver(*popUp)->title(), "Presets Restored");
    EXPECT_EQ(alertOver(*popUp)->message(), "The factory presets have been restored to their original settings.");
    alertOver(*popUp)->choose(0);
    // From here resources are looked up in the test's home folder, which has no factory banks, so
    // the same steps must end in the failure alert. The successful restore has to come first.
    home.setVariable("VELORA_RESOURCE_DIR", home.root().string());
    popUp->confirmRestoreFactoryPresets();
    alertOver(*popUp)->choose(1);
    ASSERT_NE(alertOver(*popUp), nullptr);
    EXPECT_EQ(alertOver(*popUp)->title(), "Presets Not Restored");
}

// Runs each fixture test for both deliverables and names the runs after them; the taper test above
// needs no pop-up and runs once.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, SettingsPopUp, ::testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
