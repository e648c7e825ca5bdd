/*
 * Drives a complete root screen with injected touches, timed waits and MIDI input, then checks
 * what arrives at the engine, the labels, the presented controllers, settings.json and the disk. A
 * case opens the screen through the fixture; the two learning cases open it without letting it
 * appear, add knobs, and run the appearance calls themselves. Much of the screen's work is timed
 * or handed over, so settle() stands between an action and a check, and a check with no settle()
 * before it demands an immediate effect. The MIDI bus and the environment variables belong to the
 * whole process, so a case that adds an endpoint or redirects a folder undoes that at its end.
 */
#include "RootScreenFixture.hpp"

#include "app/TempoSession/LinkSettingsViewController.hpp"
#include "app/controls/MIDIKnob.hpp"
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "support/Waiting.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/uikit/UIActivityViewController.hpp"
#include "app/controls/NavButton.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/RecordButton.hpp"
#include "app/controls/StepLabel.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/TempoLabel.hpp"
#include "app/controls/TopNavButton.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "app/PopUpControllers/AboutLinks.hpp"
#include "platform/foundation/BuildSettings.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStoryboardSegue.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

using namespace rootscreen_test;

namespace {

// The program's one MIDI object is made on the in-process bus, which is active before the
// first case: switching to the bus later would dispose of that object's client.
class InProcessMIDI : public ::testing::Environment {
public:
    void SetUp() override { platform::MIDIInProcessBus::activate(); }
};
// GoogleTest takes ownership of the registered environment, so nothing here deletes it. The
// variable exists to make the registration run during static initialisation, before the cases
// start.
[[maybe_unused]] ::testing::Environment* const kInProcessMIDI = ::testing::AddGlobalTestEnvironment(new InProcessMIDI);

// Reads the file afresh on each call. An unreadable file gives a null value and malformed text a
// discarded one, without a parse exception. Indexing a null value by a missing key yields null, so
// a comparison with an expected setting fails instead of crashing.
nlohmann::json savedSettings() {
    const auto text = platform::readWholeFile(std::filesystem::path(*FileConstants::sharedContainerPath()) / "settings.json");
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
}

// Null means either that nothing is presented or that the presented controller is not an alert.
std::shared_ptr<UIAlertController> shownAlert(const ParentController& screen) {
    return std::dynamic_pointer_cast<UIAlertController>(screen.presentedViewController());
}

} // namespace

TEST_F(RootScreenTest, HoldingPlusRepeatsAndFromTheSixthRepeatStepsByFiveOnMultiplesOfFive) {
    open();
    auto owner = screen->conductor();
    owner->instrument->seq.tempo = 120;
    // The plus button is the tempo label's right neighbour.
    const auto tempo = screen->tempoLabel.lock();
    // Converting to a null view gives window coordinates, which the injected touches use.
    const CGRect t = tempo->convert(tempo->bounds(), nullptr);
    const CGPoint plus{t.maxX() + 26 + 18, t.midY()};
    const int finger = inject.touchDown(plus);
    settle();
    // The touch itself has already made one step, so the list starts at 121 and the eleven repeats
    // add the other entries.
    std::vector<double> seen{owner->instrument->seq.tempo};
    for (int repeat = 0; repeat < 11; ++repeat) {
        // One wait has to span exactly one repeat; a different repeat interval would skip or
        // double entries in the list.
        settle(0.2);
        seen.push_back(owner->instrument->seq.tempo);
    }
    inject.touchUp(finger, plus);
    // 125 comes before the sixth repeat and is still left by a single step, to 126. From then on
    // 126 to 129 move by one because they are not multiples of five, and 130 is the first value to
    // jump, to 135 and then 140.
    EXPECT_EQ(seen, (std::vector<double>{121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 135, 140}));
    // Long enough for about five more repeats: a timer that survived the release would carry 140
    // on to about 165.
    settle(1.0);
    EXPECT_EQ(owner->instrument->seq.tempo, 140) << "releasing stops the repeat";
    EXPECT_EQ(screen->tempoLabel.lock()->text(), "140");

    // A lost grab ends the repeat too, and a second touch-down replaces a running repeat.
    const int cancelled = inject.touchDown(plus);
    inject.touchCancel(cancelled);
    settle(1.0);
    // The press steps by one even from a multiple of five, so 140 becomes 141 and not 145. The
    // second of waiting shows that no repeat follows.
    EXPECT_EQ(owner->instrument->seq.tempo, 141);
    // Passes for a timer that was dropped as well as for one that is kept but invalidated.
    EXPECT_FALSE(screen->tempoChangeTimer && screen->tempoChangeTimer->isValid());
}

TEST_F(RootScreenTest, TempoButtonsRoundThenStepAndKeepTheTempoBetween10And240) {
    open();
    auto owner = screen->conductor();
    // Each row sets its own start, so the rows don't depend on each other. At a repeat every 0.2
    // s, holding for a second from 238 would pass 240 without the limit: 239 on the press, 240 on
    // the first repeat, then further. The row at 119.6 shows the order of the work: rounding first
    // gives 120 and the step gives 119, where a bare step would give 118.6.
    const struct {
        const char* name;
        double start;
        UIControl& (*unused)();
        bool plus;
        double held;
        double expected;
    } cases[] = {
        {"238 held on plus stops at 240", 238, nullptr, true, 1.0, 240},
        {"11 held on minus stops at 10", 11, nullptr, false, 1.0, 10},
        {"119.6 pressed minus becomes 119", 119.6, nullptr, false, 0, 119},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner->instrument->seq.tempo = c.start;
        // The handlers are called directly with a button outside the window, so neither hit
        // testing nor layout plays a part here.
        auto button = UIView::create<UIButton>(CGRect(0, 0, 10, 10));
        if (c.plus) screen->plusTouchDown(*button);
        else screen->minusTouchDown(*button);
        // A hold of 0 leaves 0.01 s, shorter than a repeat, so just the press itself counts.
        settle(c.held + 0.01);
        screen->plusminusTouchEnded(*button);
        EXPECT_EQ(owner->instrument->seq.tempo, c.expected);
    }
}

TEST_F(RootScreenTest, OctaveButtonsStopAtTheKeyboardsLimitsAndTheLabelReadsTheOffset) {
    open();
    const auto octave = screen->octaveLabel.lock();
    const CGRect o = octave->convert(octave->bounds(), nullptr);
    // The buttons are found by their distance from the label's edges, so moving them in the layout
    // breaks these taps.
    const CGPoint down{o.minX() - 22, o.midY()};
    const CGPoint up{o.maxX() + 22, o.midY()};
    // The rows run on one screen and each starts where the last one ended. The label reads the
    // first octave minus 2: 5 shows "3", -1 shows "-3". Presses beyond a limit must not be stored
    // up: after two extra presses at 5, six presses down have to land on -1, not on 1.
    const struct {
        CGPoint button;
        int presses;
        int firstOctave;
        const char* text;
    } cases[] = {{up, 3, 5, "3"}, {up, 2, 5, "3"}, {down, 6, -1, "-3"}, {down, 1, -1, "-3"}, {up, 3, 2, "0"}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.presses; ++i) inject.tap(c.button);
        settle();
        EXPECT_EQ(screen->keyboardView()->firstOctave(), c.firstOctave);
        EXPECT_EQ(octave->text(), c.text);
    }
}

TEST_F(RootScreenTest, OnAPhoneTheHeightButtonCyclesAndTheKeyLabelsAlwaysComeBack) {
    // Set before open(), so that the screen is a phone's from its loading on.
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    open();
    settle(1.5); // the phone starts at the middle height
    auto button = screen->hideKeyboardButton.lock();
    auto constraint = screen->keyboardTopConstraint.lock();
    // The offsets below are fractions of this height; a negative constant raises the keyboard into
    // the panel area.
    const CGFloat height = screen->topContainerView.lock()->frame().size.height;
    EXPECT_TRUE(button->isSelected());
    EXPECT_DOUBLE_EQ(constraint->constant(), -0.41 * height);
    // Taken after the opening animation has ended, because the labels are switched off while the
    // keyboard moves.
    const int labels = screen->keyboardView()->labelMode();

    // Starting from the middle, the presses bring the normal height, the full height and the
    // middle again. The button is unselected at the normal height alone, so its selected state
    // does not tell middle from full; the constraint does.
    const struct {
        bool selected;
        CGFloat offset;
    } cycle[] = {{false, 0}, {true, -height}, {true, -0.41 * height}};
    for (const auto& step : cycle) {
        tap(button);
        settle(0.5);
        EXPECT_EQ(button->isSelected(), step.selected);
        EXPECT_DOUBLE_EQ(constraint->constant(), step.offset);
        EXPECT_EQ(screen->keyboardView()->labelMode(), labels);
    }

    // Two taps within one animation: the labels come back after both.
    tap(button);
    settle(0.1);
    // Mode 0 in mid-animation is what makes the second tap delicate: a screen that took the
    // current mode as the one to restore would remember 0 and lose the player's labels.
    EXPECT_EQ(screen->keyboardView()->labelMode(), 0);
    tap(button);
    settle(0.6);
    EXPECT_EQ(screen->keyboardView()->labelMode(), labels);
}

TEST_F(RootScreenTest, HoldFlipsTheKeyboardAndTheReleasingPressSilencesEveryNote) {
    open();
    auto owner = screen->conductor();
    auto keyboard = screen->keyboardView();
    tap(screen->holdToggle.lock());
    EXPECT_TRUE(keyboard->holdMode());
    // A tap presses and lets go of the key, so a note still sounding afterwards is due to hold
    // mode.
    inject.tap(centreOf(keyboard));
    settle(0.2);
    // The engine takes up queued note events while it renders, so a block has to be rendered
    // before its sounding notes are read.
    render(512);
    EXPECT_FALSE(owner->instrument->core->onNotes().empty()) << "a held key sounds on";
    tap(screen->holdToggle.lock());
    EXPECT_FALSE(keyboard->holdMode());
    settle(0.2);
    render(512);
    EXPECT_TRUE(owner->instrument->core->onNotes().empty());
    // Counts over the whole case, so it covers the played note as well as the burst of note-offs
    // from the release.
    EXPECT_EQ(owner->droppedNoteEventCount(), 0u) << "the stop-all never overflows the note queue";
}

TEST_F(RootScreenTest, ThePanicButtonsAlertAtOnceOrHalfASecondLaterAndClearTheDelay) {
    open();
    tap(screen->midiPanicButton.lock());
    // Read without a settle() in between, so an alert shown through a timer would fail here.
    auto alert = shownAlert(*screen);
    ASSERT_TRUE(alert) << "the panic button alerts at once";
    EXPECT_EQ(alert->title(), "Midi Panic");
    EXPECT_EQ(alert->message(), "All notes have been turned off.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "Ok");
    // The first alert has to be gone before the delayed one is tested, or the check for no alert
    // would find this one.
    alert->choose(0);
    settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    screen->panic();
    // The two waits enclose the delay: nothing after 0.4 s, the alert after 0.6 s in total.
    settle(0.4);
    EXPECT_EQ(shownAlert(*screen), nullptr);
    settle(0.2);
    EXPECT_TRUE(shownAlert(*screen)) << "the header panic alerts half a second later";
}

TEST_F(RootScreenTest, ReleasingRecordMutesAtOnceStopsAt08AndRestoresTheVolumeAt11) {
    open();
    auto owner = screen->conductor();
    auto attenuator = owner->instrument->masterAttenuator;
    // The later check asks for exactly this level, so the screen has to remember the volume from
    // before the mute.
    attenuator->setVolume(0.6);
    owner->currentPreset = InstrumentPreset("Take Name");
    auto record = screen->recordButton.lock();
    tap(record);
    EXPECT_TRUE(owner->isRecordingArmed.load());
    EXPECT_EQ(screen->displayLabel.lock()->text(), "Play note to start recording");
    tap(record);
    // No time has passed since the tap: the mute, the disarming and the new text all have to
    // happen within the release itself.
    EXPECT_EQ(attenuator->volume(), 0);
    EXPECT_FALSE(owner->isRecordingArmed.load());
    EXPECT_EQ(screen->displayLabel.lock()->text(), "Exporting the recording...");
    // At 1.0 s the recording has stopped, at 0.8, but the volume is not due back until 1.1. The
    // next wait brings the total to 1.15 s, just past the restore.
    settle(1.0);
    EXPECT_EQ(attenuator->volume(), 0);
    settle(0.15);
    EXPECT_DOUBLE_EQ(attenuator->volume(), 0.6);
    EXPECT_EQ(screen->displayLabel.lock()->text(), "Take Name");
}

TEST_F(RootScreenTest, LearnedControllersReachTheActiveKnobsOnTheirChannelAndLeavingLearnSaves) {
    open(Deliverable::standalone, false);
    auto owner = screen->conductor();
    // Two learnable knobs on the main panel, gathered at the first appearance.
    for (auto parameter : {BaseParameter::cutoff, BaseParameter::resonance}) {
        // The product is reduced modulo 600 before 300 is added, so x lies between 300 and 780 in
        // steps of 120. A raw value of 7 gives 840, then 240, and so x = 540.
        auto knob = UIView::create<MIDIKnob>(CGRect(300 + 120 * rawValue(parameter) % 600, 200, 80, 80));
        knob->setParameter(owner->parameter(parameter));
        screen->mainController()->view()->addSubview(knob);
    }
    // The screen collects its knobs while appearing; knobs added after these calls would not be
    // found by midiKnobs().
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    settle(1.0);
    // Clears away whatever the appearance may have presented, so that the taps below reach the
    // screen.
    screen->dismiss(false);
    std::vector<std::shared_ptr<MIDIKnob>> knobs;
    for (const auto& knob : screen->midiKnobs())
        if (knob->parameter() && knobs.size() < 2) knobs.push_back(knob);
    ASSERT_EQ(knobs.size(), 2u);
    // Read from the knobs actually chosen, since the first two with a parameter need not be the
    // two added above.
    const BaseParameter learned[] = {knobs[0]->parameter()->baseParameter, knobs[1]->parameter()->baseParameter};
    tap(screen->midiLearnButton.lock());
    EXPECT_EQ(screen->displayLabel.lock()->text(), "MIDI Learn: Touch a knob to assign");
    for (const auto& knob : knobs) tap(knob);
    EXPECT_TRUE(knobs[0]->isActive() && knobs[1]->isActive());

    owner->omniMode = false;
    owner->midiChannelIn = 2;
    // Calls the handler on a second thread, as MIDI input arrives off the main thread. join()
    // makes sure the call has returned, and settle() then lets the main loop carry out what was
    // handed over.
    const auto fromMIDIThread = [&](std::uint8_t controller, std::uint8_t channel) {
        std::thread([&] { screen->receivedMIDIController(controller, 64, channel, std::nullopt, 0); }).join();
        settle();
    };
    // Channel 5 differs from the set channel 2 while omni is off, so the message is dropped. Both
    // knobs stay active and can still learn from the next one.
    fromMIDIThread(20, 5);
    EXPECT_TRUE(owner->parameter(learned[0])->midiControllers.empty()) << "another channel assigns nothing";
    fromMIDIThread(21, 2);
    // One message serves every active knob. The exact comparison also shows that controller 20
    // left no trace.
    for (auto parameter : learned)
        EXPECT_EQ(owner->parameter(parameter)->midiControllers.values(), std::vector<std::uint8_t>{21});
    EXPECT_FALSE(knobs[0]->isActive() || knobs[1]->isActive());

    tap(screen->midiLearnButton.lock());
    EXPECT_EQ(screen->displayLabel.lock()->text(), "MIDI Learn Off");
    // A missing key reads as null, which counts as empty, so this fails both when nothing was
    // saved and when an empty list was.
    EXPECT_FALSE(savedSettings()["midiCCs"].empty()) << "leaving learn mode saves the assignments";
}

TEST_F(RootScreenTest, LearningOnTheInProcessBusMakesTheLearnedControllerMoveItsParameter) {
    // Another program's keyboard on the in-process bus, present before the screen opens its sources.
    const MIDIEndpointRef keys = platform::MIDIInProcessBus::createSource("Learning Keys");
    open(Deliverable::standalone, false);
    auto owner = screen->conductor();
    auto knob = UIView::create<MIDIKnob>(CGRect(420, 200, 80, 80));
    knob->setParameter(owner->parameter(BaseParameter::cutoff));
    screen->mainController()->view()->addSubview(knob);
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    settle(1.0);
    screen->dismiss(false);
    // The injected messages reach the screen through this input, so the case stops here if the
    // source was not found and opened.
    ASSERT_TRUE(std::ranges::any_of(owner->midiInputs, [](const MIDIInput& i) { return i.name == "Learning Keys" && i.isOpen; }));
    owner->omniMode = true;
    // The parameter is looked up in the tree by its address, so the checks below read the value
    // the tree holds, not a copy kept by the knob.
    const auto cutoff = owner->parameterTree->parameterWithAddress(owner->parameter(BaseParameter::cutoff)->param->address());
    ASSERT_TRUE(cutoff);
    const auto controller = [&](std::uint8_t number, std::uint8_t value) {
        // 0xB0 is a control change on the first MIDI channel; omni mode lets it through whatever
        // channel is set.
        platform::MIDIInProcessBus::inject(keys, {{0, {0xB0, number, value}}});
        // Delivery takes place on the bus, so the wait comes first and settle() then runs the main
        // loop's share. A failing ASSERT leaves just this lambda, not the whole case.
        ASSERT_TRUE(platform::MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
        settle();
    };

    tap(screen->midiLearnButton.lock());
    tap(knob);
    ASSERT_TRUE(knob->isActive());
    // In learn mode the message assigns its number to the active knob, which then becomes
    // inactive.
    controller(74, 10);
    EXPECT_EQ(owner->parameter(BaseParameter::cutoff)->midiControllers.values(), std::vector<std::uint8_t>{74});
    EXPECT_FALSE(knob->isActive());
    tap(screen->midiLearnButton.lock());

    // A value maps to value / 127, so 64 gives about 0.504. The order matters: controller 75 comes
    // right after 74 has set 0, so the expected 0 shows that its 127 was ignored.
    const struct {
        std::uint8_t number;
        std::uint8_t value;
        float expected;
    } moves[] = {{74, 127, 1.0f}, {74, 0, 0.0f}, {75, 127, 0.0f}, {74, 64, 64 / 127.0f}};
    for (const auto& move : moves) {
        SCOPED_TRACE(std::to_string(move.number) + " " + std::to_string(move.value));
        controller(move.number, move.value);
        EXPECT_FLOAT_EQ(cutoff->value(), move.expected) << "only the learned controller moves the parameter";
    }
    // The bus outlives the case; a source left on it would be present for the cases that follow.
    platform::MIDIInProcessBus::removeEndpoint(keys);
}

TEST_F(RootScreenTest, TheSettingsPopUpsResultsReachTheEngineAndSettingsJson) {
    open();
    auto owner = screen->conductor();
    // -1 stands for omni and stores channel 0. Numbers above 15 are clamped to 15, so 16 and 99
    // end alike.
    const struct {
        int channel;
        bool omni;
        int channelIn;
    } cases[] = {{-1, true, 0}, {5, false, 5}, {15, false, 15}, {16, false, 15}, {99, false, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        screen->applyMIDIChannel(c.channel);
        EXPECT_EQ(owner->omniMode.load(), c.omni);
        EXPECT_EQ(owner->midiChannelIn.load(), c.channelIn);
        EXPECT_EQ(owner->instrument->core->channel, c.channelIn);
        // The file is read straight after the call, so the setting has to be written before
        // applyMIDIChannel returns.
        EXPECT_EQ(savedSettings()["midiChannel"], c.channelIn);
    }

    screen->applyKeyboardSettings(3, 0, false);
    EXPECT_EQ(screen->keyboardView()->octaveCount(), 3);
    EXPECT_EQ(savedSettings()["octaveRange"], 3);
    EXPECT_EQ(savedSettings()["labelMode"], 0);
    EXPECT_EQ(savedSettings()["darkMode"], false);

    owner->instrument->seq.tempo = 100;
    screen->applyTempoSettings(true, 300);
    // 300 is clamped to the upper tempo limit of 240.
    EXPECT_EQ(owner->instrument->seq.tempo, 240);
    // A tempo of 0 is not raised to the lower limit of 10: it leaves the tempo as it is, while the
    // flag is still saved.
    screen->applyTempoSettings(false, 0);
    EXPECT_EQ(owner->instrument->seq.tempo, 240);
    EXPECT_EQ(savedSettings()["loadTempoWithPreset"], false);
}

TEST_F(RootScreenTest, SeguesHandThePopUpsTheScreensValues) {
    open();
    auto owner = screen->conductor();
    owner->omniMode = true;
    owner->pitchBendLowerSemitones = 12;
    owner->instrument->seq.tempo = 99;

    screen->performSegue("SegueToSettingsPopOver", screen.get());
    auto midi = std::dynamic_pointer_cast<PopUpMIDIController>(screen->presentedViewController());
    ASSERT_TRUE(midi);
    EXPECT_EQ(midi->userChannelIn, 0) << "omni, as the loaded pop-up counts it";
    // The cast picks the screen's delegate base, whose address may differ from that of the screen
    // object itself.
    EXPECT_EQ(midi->delegate.lock().get(), static_cast<MIDISettingsPopOverDelegate*>(screen.get()));
    EXPECT_EQ(midi->preferredContentSize(), (CGSize{660, 330}));
    screen->dismiss(false);

    screen->performSegue("SegueToMod", screen.get());
    auto mod = std::dynamic_pointer_cast<PopUpMODController>(screen->presentedViewController());
    ASSERT_TRUE(mod);
    // The engine keeps the lower bend as a positive count of semitones, the pop-up as a negative
    // one: 12 becomes -12.
    EXPECT_EQ(mod->pitchBendLowerSemitones, -12);
    screen->dismiss(false);

    tap(screen->tempoLabel.lock());
    auto tempo = std::dynamic_pointer_cast<TempoPopOverController>(screen->presentedViewController());
    ASSERT_TRUE(tempo) << "a tap on the tempo opens its pop-over";
    EXPECT_EQ(tempo->tempo, 99);
    EXPECT_EQ(tempo->popoverPresentationController().sourceView.lock(), screen->tempoLabel.lock());
    screen->dismiss(false);

    // The engine holds the taper as a number and the pop-up offers three choices, so the segue has
    // to translate it. The pop-up gets its values when it is presented, hence a new one for each
    // row.
    const struct {
        double taper;
        VelocityTaper expected;
    } tapers[] = {{2.5, VelocityTaper::normal}, {0.7, VelocityTaper::soft}, {3, VelocityTaper::hard}};
    owner->omniMode = false;
    for (const auto& c : tapers) {
        SCOPED_TRACE(c.taper);
        ASSERT_TRUE(owner->setVelocityTaper(c.taper));
        screen->performSegue("SegueToSettingsPopOver", screen.get());
        midi = std::dynamic_pointer_cast<PopUpMIDIController>(screen->presentedViewController());
        ASSERT_TRUE(midi);
        EXPECT_EQ(midi->velocityTaperSetting, c.expected);
        screen->dismiss(false);
    }
}

TEST_F(RootScreenTest, AnExportedRecordingIsOfferedInTheShareSheetAtTheScreensCentre) {
    open();
    const auto music = std::filesystem::path(platform::temporaryDirectory()) / "music";
    std::filesystem::create_directories(music);
    // Points the music folder at a scratch place, so the case leaves the user's own folder alone.
    setenv("XDG_MUSIC_DIR", music.c_str(), 1);
    const auto take = std::filesystem::path(platform::temporaryDirectory()) / "Pixtorn_take.wav";
    auto file = VLAudioFile::forWriting(take, audioSettings(format()));
    ASSERT_TRUE(file);
    screen->shareRecording(*file);
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(screen->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityItems(), std::vector<std::filesystem::path>{take});
    const auto& popover = sheet->popoverPresentationController();
    // An empty rectangle at (512, 384), the middle of a 1024 by 768 screen. With no arrow
    // directions permitted, the pop-over points at nothing.
    EXPECT_EQ(popover.sourceRect, CGRect(512, 384, 0, 0));
    EXPECT_EQ(popover.permittedArrowDirections, 0u);
    screen->dismiss(false);
    unsetenv("XDG_MUSIC_DIR");
}

// A take is never lost: the save makes the music folder, a copy that cannot be made keeps the
// sheet open with its reason on screen, a sheet closed unsaved asks before the take goes, and a
// take still unsaved at the end is kept.
TEST_F(RootScreenTest, ARecordingIsSavedIntoAMusicFolderMadeForItAndKeptUntilSavedOrDiscarded) {
    open();
    const auto scratch = std::filesystem::path(platform::temporaryDirectory()) / "takes";
    // Neither folder of this path exists yet, so both levels have to be made for the save.
    const auto music = scratch / "home" / "Music";
    std::filesystem::remove_all(scratch);
    setenv("XDG_MUSIC_DIR", music.c_str(), 1);
    const auto takePath = [](const std::string& name) { return std::filesystem::path(platform::temporaryDirectory()) / name; };
    // Returns null on failure, after recording it; an ASSERT cannot be used in a lambda that
    // returns a value.
    const auto makeTake = [&](const std::string& name) {
        auto file = VLAudioFile::forWriting(takePath(name), audioSettings(format()));
        EXPECT_TRUE(file);
        return file ? *file : nullptr;
    };
    // Looks up the presented controller at each use, because sheets and alerts replace one another
    // during the case.
    const auto sheet = [&] { return std::dynamic_pointer_cast<UIActivityViewController>(screen->presentedViewController()); };
    const auto alert = [&] { return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController()); };

    // Saved: the missing folder is made; a clash keeps the sheet open with the reason shown.
    const auto first = takePath("Pixtorn_first.wav");
    screen->shareRecording(makeTake("Pixtorn_first.wav"));
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->directory(), music);
    EXPECT_TRUE(std::filesystem::is_directory(music));
    // A folder bearing the take's name stands in the way of the copy, which makes the save fail
    // while the music folder itself stays usable.
    std::filesystem::create_directories(music / "Pixtorn_first.wav");
    sheet()->confirm();
    settle();
    ASSERT_TRUE(sheet()) << "the sheet stays open after a failed save";
    EXPECT_NE(sheet()->problemLabel()->text().find("Not saved: "), std::string::npos) << sheet()->problemLabel()->text();
    EXPECT_TRUE(std::filesystem::exists(first));
    std::filesystem::remove(music / "Pixtorn_first.wav");
    // The same sheet is confirmed again: a failed save must leave it able to retry once the
    // obstacle is gone.
    sheet()->confirm();
    settle(1.0);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // The two fallbacks differ, so two unreadable files do not pass as equal.
    EXPECT_EQ(platform::readWholeFile(music / "Pixtorn_first.wav").value_or("none"), platform::readWholeFile(first).value_or(""));
    EXPECT_FALSE(screen->unsavedRecording());

    // Closed unsaved: asked; "Save" offers it again, "Discard" deletes it.
    const auto second = takePath("Pixtorn_second.wav");
    screen->shareRecording(makeTake("Pixtorn_second.wav"));
    sheet()->cancel();
    settle(1.0);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Discard Recording?");
    EXPECT_EQ(alert()->message(), "Pixtorn_second.wav has not been saved.");
    // Action 1 is "Save" and brings the sheet back; action 0, chosen further down, is "Discard"
    // and deletes the file.
    alert()->choose(1);
    settle(1.0);
    ASSERT_TRUE(sheet()) << "Save shows the sheet again";
    sheet()->cancel();
    settle(1.0);
    ASSERT_TRUE(alert());
    EXPECT_TRUE(std::filesystem::exists(second));
    alert()->choose(0);
    settle(1.0);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_FALSE(screen->unsavedRecording());

    // A music folder that cannot be made is named on the sheet; at the end the take is kept in
    // the home.
    std::filesystem::remove_all(music);
    // A plain file at the folder's path makes creating the folder impossible. Its parent, the
    // scratch home, is still there from the first save and serves as HOME below.
    ASSERT_TRUE(platform::writeFileAtomically(music, "a file where the folder should be"));
    const auto home = scratch / "home";
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv() may invalidate the text getenv() returned; afterwards the old
    // pointer serves just to tell whether HOME was set.
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    const auto third = takePath("Pixtorn_third.wav");
    screen->shareRecording(makeTake("Pixtorn_third.wav"));
    ASSERT_TRUE(sheet());
    EXPECT_NE(sheet()->problemLabel()->text().find("Cannot make the music folder " + music.string()), std::string::npos)
        << sheet()->problemLabel()->text();
    const auto kept = screen->keepUnsavedRecording();
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, home / "Pixtorn_third.wav");
    EXPECT_EQ(platform::readWholeFile(*kept).value_or("none"), platform::readWholeFile(third).value_or(""));
    // Keeping the take settles it, so a second call has nothing left to copy and returns empty.
    EXPECT_FALSE(screen->keepUnsavedRecording()) << "kept once";
    screen->dismiss(false);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    unsetenv("XDG_MUSIC_DIR");
    std::filesystem::remove_all(scratch);
}

TEST_F(RootScreenTest, TheLinkButtonDoesNothingWithoutASessionAndItsViewKeepsTheSessionItShows) {
    open();
    const auto before = screen->linkButton.lock()->backgroundColor();
    screen->updateLinkButton();
    tap(screen->linkButton.lock());
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "no tempo session: no settings";
    EXPECT_EQ(screen->linkButton.lock()->backgroundColor(), before);

    std::shared_ptr<platform::LinkSession> session = platform::LinkSession::create(120);
    std::weak_ptr<platform::LinkSession> watch = session;
    auto settings = LinkSettingsViewController::create(session);
    // Drops the case's own reference, so the weak pointer stays alive just as long as the view
    // shares ownership.
    session.reset();
    EXPECT_FALSE(watch.expired()) << "the open view holds its session";
    // Being disabled outweighs the peer count, as the row with 3 peers shows, and the singular is
    // used for exactly 1.
    const struct {
        bool enabled;
        std::size_t peers;
        const char* text;
    } texts[] = {{false, 3, "Not connected"}, {true, 0, "Connected to 0 peers"}, {true, 1, "Connected to 1 peer"},
                 {true, 2, "Connected to 2 peers"}};
    for (const auto& c : texts) EXPECT_EQ(LinkSettingsViewController::peersText(c.enabled, c.peers), c.text);
    EXPECT_EQ(LinkSettingsViewController::create(nullptr), nullptr);
}

TEST_F(RootScreenTest, MoreWithoutAMakersPageInTheBuildSaysSoAndOpensNothing) {
    // The case depends on this build setting: with a page named, the button would have something
    // to open.
    ASSERT_TRUE(BuildSettings::current().makersPage.empty()) << "the test's build settings name no maker's page";
    open();
    tap(screen->moreButton.lock());
    const auto alert = shownAlert(*screen);
    ASSERT_NE(alert, nullptr) << "MORE did nothing";
    EXPECT_EQ(alert->title(), "Not Available");
    EXPECT_EQ(alert->message(), kNoLinkAddress);
    EXPECT_TRUE(opener->pages.empty());
}
