#pragma once

#include "app/Audio/BaseParameter.hpp"
#include "app/Audio/ChildView.hpp"
#include "app/Audio/Conductor.hpp"
#include "app/Audio/AudioRecorder.hpp"
#include "app/PopUpControllers/AboutController.hpp"
#include "app/PopUpControllers/AppleSignInController.hpp"
#include "app/PopUpControllers/PopUpKeySettingsController.hpp"
#include "app/PopUpControllers/PopUpMIDIController.hpp"
#include "app/PopUpControllers/PopUpMODController.hpp"
#include "app/PopUpControllers/PresetSavePopOver.hpp"
#include "app/PopUpControllers/TempoPopOverController.hpp"
#include "app/Shell/RootScreen.hpp"
#include "app/Shell/URLOpener.hpp"
#include "app/controls/VLKeyboardDelegate.hpp"
#include "app/presets/AppSetting.hpp"
#include "app/presets/PresetsManager.hpp"
#include "app/presets/SettingsController.hpp"

#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "platform/foundation/LoopClock.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <any>
#include <atomic>
#include <map>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FXController;
class KeyboardContainer;
class MIDIKnob;
class MainController;
class MoreController;
class NSLayoutConstraint;
class NavButton;
class PresetUIButton;
class PresetsController;
class RecordButton;
class SeqController;
class StepLabel;
class SynthKeyboard;
class SynthUIButton;
class TempoLabel;
class TopNavButton;
class UIButton;
class UILabel;
class UIStoryboardSegue;
class VLAudioFile;
class VLBluetoothMIDIButton;
class VLVerticalPad;

// The root screen of both programs: the navigation bar, the one-line display, the panel area,
// the tempo and octave controls, the pitch and modulation pads and the on-screen keyboard. It
// comes from the storyboard "Parent"; in the standalone program it makes and owns the engine
// owner, starts the engine and listens to MIDI; in the plug-in it is handed the unit's engine
// owner and starts nothing. It shows one panel at a time, follows the engine through the local
// notification centre, plays the keyboard's notes, and opens the pop-ups through its segues,
// taking their results back as their delegate. Main thread, except where a method says.
class ParentController : public UIViewController,
                         public RootScreen,
                         public pixtorn::VLKeyboardDelegate,
                         public VLMIDIListener,
                         public AudioRecorderFileDelegate,
                         public AboutViewDelegate,
                         public AppleSignInDelegate,
                         public KeySettingsPopOverDelegate,
                         public MIDISettingsPopOverDelegate,
                         public ModWheelDelegate,
                         public PresetPopOverDelegate,
                         public TempoPopOverDelegate {
public:
    // The header-button background: red 66, green 66, blue 72 of 255.
    static UIColor headerButtonColor();
    // The pop-overs' settings grey: 17 of 255.
    static UIColor settingsGrey();

    ParentController();
    ~ParentController() override;

    // Run 2 seconds after loading in the standalone program (the screen held meanwhile); by
    // default the engine owner's system observers, then its tempo session.
    std::function<void(Conductor&)> delayedSetUp;

    // Which program the screen serves; set before the view loads (the plug-in's view controller
    // sets `plugIn`).
    Deliverable deliverable = Deliverable::standalone;

    // Opens the maker's pages (standalone); injectable for tests.
    std::shared_ptr<URLOpener> urlOpener;

    // Outlets, connected by the "Parent" scene before `viewDidLoad`; held weakly (the keyboard
    // through its accessor).
    std::weak_ptr<UIView> topContainerView;
    std::weak_ptr<TopNavButton> mainButton;
    std::weak_ptr<TopNavButton> pcmButton;
    std::weak_ptr<TopNavButton> fxButton;
    std::weak_ptr<TopNavButton> seqButton;
    std::weak_ptr<TopNavButton> moreButton;
    std::weak_ptr<TopNavButton> aboutButton;
    std::weak_ptr<VLVerticalPad> pitchPad;
    std::weak_ptr<VLVerticalPad> modWheelPad;
    std::weak_ptr<SynthUIButton> settingsButton;
    std::weak_ptr<SynthUIButton> configureKeyboardButton;
    std::weak_ptr<SynthUIButton> wheelsButton;
    std::weak_ptr<SynthUIButton> wheelsHeaderButton;
    std::weak_ptr<PresetUIButton> midiPanicButton;
    std::weak_ptr<NavButton> midiLearnButton;
    std::weak_ptr<SynthUIButton> holdToggle;
    std::shared_ptr<SynthKeyboard> keyboardView() const { return keyboardView_.lock(); }
    std::shared_ptr<SynthKeyboard> onScreenKeyboard() const override { return keyboardView(); }
    std::weak_ptr<UILabel> displayLabel;
    std::weak_ptr<UIView> headsUpView;
    std::weak_ptr<VLBluetoothMIDIButton> bluetoothButton;
    std::weak_ptr<PresetUIButton> saveButton;
    std::weak_ptr<KeyboardContainer> keyboardContainerView;
    std::weak_ptr<NSLayoutConstraint> keyboardTopConstraint;
    std::weak_ptr<UIButton> hideKeyboardButton;
    std::weak_ptr<UIButton> leftButton;
    std::weak_ptr<UIButton> rightButton;
    std::weak_ptr<UIButton> diceButton;
    std::weak_ptr<TempoLabel> tempoLabel;
    std::weak_ptr<UILabel> tempoDecimalLabel;
    std::weak_ptr<StepLabel> octaveLabel;
    std::weak_ptr<UIButton> linkButton;
    std::weak_ptr<RecordButton> recordButton;
    std::weak_ptr<UIButton> presetLabelButton;
    std::weak_ptr<PresetUIButton> panicHeaderButton;
    std::weak_ptr<UILabel> pitchLabel;
    std::weak_ptr<UILabel> modLabel;

    // State.
    std::vector<std::shared_ptr<TopNavButton>> topNavButtons;
    ChildView topChildView = ChildView::mainView;
    std::optional<ChildView> prevTopChildView;
    std::vector<std::shared_ptr<MIDIKnob>> midiKnobs() const { return midiKnobs_; }
    std::vector<std::shared_ptr<MIDIKnob>> knobsForMIDILearn() const override { return midiKnobs_; }
    std::shared_ptr<PresetsManager> presetsList;
    bool isLoaded = false;
    bool isPresetsPanelVisible = false;
    std::shared_ptr<Timer> tempoChangeTimer;
    // Every repeated tempo step since the screen was made; it is never reset, so after five
    // repeats later repeats on a multiple of 5 step by 5 at once.
    std::int64_t tempoChangeCount = 0;
    bool isKeyboardMaxHeight = false;

    // The engine owner (settable: the plug-in's view controller hands its unit's over, then
    // calls `passConductorToPanels()`).
    std::shared_ptr<Conductor> conductor() const override { return conductor_; }
    void setConductor(std::shared_ptr<Conductor> conductor);

    // The process's settings record, through the one settings store.
    std::shared_ptr<AppSetting> appSettings();
    SettingsController& settingsController() noexcept { return settingsController_; }
    void saveAppSettings();
    void updateAndSaveAppSettings() override;

    // Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() const { return true; }
    bool prefersHomeIndicatorAutoHidden() const { return true; }

    // Panels, made from their storyboards on first use and kept for the screen's life.
    std::shared_ptr<MainController> mainController();
    std::shared_ptr<MoreController> moreController();
    std::shared_ptr<FXController> fxController();
    std::shared_ptr<SeqController> seqController();
    std::shared_ptr<PresetsController> presetsController();
    std::shared_ptr<AboutController> aboutController();
    // The controller of a panel, made if needed.
    std::shared_ptr<UIViewController> panelController(ChildView panel);
    void showChildPanel(ChildView view) override;
    // Where the control row and the keyboard rise into the panel area (a phone's taller
    // keyboard heights) the shown panel shrinks to the space left above the row.
    void fitPanelAboveControlRow();
    void showAboutMePage() override;
    void passConductorToPanels();
    void displayLabelButtonTouchDown(UIControl& sender);
    void AppNameTapped(UIControl& sender);
    void seqLabelOnTapped();

    // The display: the text shows on the main queue's next pass; of texts given before that
    // pass the last shows. Any thread except the render thread.
    void updateDisplay(const std::string& text);
    // Any thread.
    void showParameterValue(BaseParameter address, float value) override;
    // The same for a parameter's raw value; an unknown one shows nothing.
    void showParameterValue(int address, float value);
    void showPresetNameIfIdle();
    void updateTempoDisplay();
    void updateSequencerToggle();
    void updateSequencerDisplays();

    // Notifications (on the posting thread; view work moves to the main queue).
    void addNotificationObservers();
    // The notification's user info when its object is this screen's instrument, else null. The
    // entries are read where they are: the user info already is a dictionary with text keys.
    const NotificationUserInfo* userInfoForInstrument(const Notification& notification) const;
    void receivedNotif(const Notification& notification);
    void presetLoadedNotification(const Notification& notification);
    void receivedUpdateDisplay(const Notification& notification);
    void MIDIKnobTouched(const Notification& notification);
    void receivedSequencerReboot(const Notification& notification);
    void receivedNoteOn(const Notification& notification);
    void receivedNoteOff(const Notification& notification);
    void receivedPitchbend(const Notification& notification);
    void receivedModwheel(const Notification& notification);

    // Actions.
    void setupCallbacks();
    void panic();
    void showModWheelSettings();
    // MIDI learn's controller listener: MIDI thread.
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;

    // The keyboard's delegate.
    void noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override;
    void noteOff(std::uint8_t note, std::uint8_t channel) override;
    void allNotesOff() override {}

    // The pop-ups' delegate operations.
    // A channel above 15 is refused (logged) and changes nothing.
    void applyMIDIChannel(int channel) override;
    void applyKeyboardSettings(int octaveRange, int labelMode, bool darkMode) override;
    void applyTempoSettings(bool loadTempoWithPreset, double tempo) override;
    void didFinishEditing(const std::string& name, bool isEditingPreset, const std::string& bankName, int category,
                          bool shouldMakeNewCopy) override;
    // Offers an exported take in the save sheet, at the music folder (made when missing). The
    // take stays until it is saved or its discarding is confirmed: a sheet closed without a
    // copy asks "Discard Recording?" ("Discard" deletes it, "Save" shows the sheet again).
    void shareRecording(const std::shared_ptr<VLAudioFile>& file) override;
    // Tells the user of a problem the program found (missing pictures, a device at another rate)
    // in an alert with an "OK" button, once nothing else is presented.
    void showProblem(const std::string& title, const std::string& message);
    // The take offered and neither saved nor discarded yet, if any.
    const std::optional<std::filesystem::path>& unsavedRecording() const noexcept { return unsavedRecording_; }
    // At the program's end: copies a take neither saved nor discarded into the music folder
    // (made when missing), else into the home, and says where; none when there is nothing to keep.
    std::optional<std::filesystem::path> keepUnsavedRecording() override;

    // Segues.
    void prepare(UIStoryboardSegue& segue, UIResponder* sender) override;

    // Tempo, octave, preset stepping and keyboard height.
    void minusTouchDown(UIControl& sender);
    void plusTouchDown(UIControl& sender);
    void decreaseTempo();
    void increaseTempo();
    void plusminusTouchEnded(UIControl& sender);
    void tempoTapped();
    void minusOctaveTouchDown(UIControl& sender);
    void plusOctaveTouchDown(UIControl& sender);
    void leftPresetPressed();
    void rightPresetPressed();
    void randomPressed();
    void showKeyboardTapped(UIControl& sender);
    void setArrowImages(const std::string& left, const std::string& right);
    void spinDice();
    void animateKeyboard(CGFloat offset);

    // The tempo session (standalone). The button's colour for the session's state.
    static UIColor linkButtonColor(bool enabled);
    void updateLinkButton();
    void linkButtonPressedWithSender(UIControl& sender);
    void dismissLinkSettings();
    // Makes the settings view of a tempo session. The program installs one at start
    // (LinkSettingsViewController::maker()); the plug-in, which has no tempo session and does
    // not carry its code, none, and the button then shows nothing. Main thread.
    using LinkSettingsMaker = std::function<std::shared_ptr<UIViewController>(std::shared_ptr<platform::LinkSession>)>;
    static void setLinkSettingsMaker(LinkSettingsMaker maker);
    void setSequencerTempo(double tempo);

    // The review prompt (standalone).
    void reviewPopUp();
    // The review prompt once nothing else is presented on the screen (the introduction of the
    // same launch first): while something is, it looks again every kPresentationWaitSeconds.
    void reviewPopUpWhenFree();
    static constexpr double kPresentationWaitSeconds = 0.5;
    // The mailing-list address change (standalone; ParentController+MailingList.cpp).
    void changeMailingListEmail() override;
    void confirmEmailChange(const std::string& currentEmail);
    void promptForEmail(const std::string& currentEmail, const std::string& title, const std::string& message);
    void unsubscribeMailingListEmail(const std::string& oldEmail, const std::string& newEmail);
    void showInvalidEmailAlert();

    // Display timing.
    static constexpr double kPresetNameReturnSeconds = 2.6;
    static constexpr double kPresetNameIdleSeconds = 2.5;
    static constexpr double kDelayedSetUpSeconds = 2.0;

private:
    // Builds the "Parent" scene's view tree into the screen (ParentScene.cpp).
    friend void buildParentScene(ParentController& screen);

    std::vector<std::shared_ptr<MIDIKnob>> midiKnobs_;
    std::weak_ptr<SynthKeyboard> keyboardView_;
    // Lays the scene out for the root view's size (the scene sets it; ParentScene.cpp).
    std::function<void(CGSize)> layOutScene_;
    // The view layer passes no appearances on to child controllers: the screen hands its own
    // to the panel it shows, and a panel swapped while the screen shows appears or disappears
    // with the swap. A panel gets one appearance between two disappearances.
    bool isOnScreen_ = false;
    std::optional<std::filesystem::path> unsavedRecording_;
    void presentRecordingSheet();
    void recordingSheetClosed(bool saved);
    // Presents `controller` once nothing else is presented, looking again every
    // kPresentationWaitSeconds while something is.
    void presentWhenFree(std::shared_ptr<UIViewController> controller);
    std::weak_ptr<UIViewController> appearedPanel_;
    void panelAppears(const std::shared_ptr<UIViewController>& panel);
    void panelDisappears();

    template <class T>
    std::shared_ptr<T> instantiatePanel(std::shared_ptr<T>& cache, const std::string& storyboardName,
                                        const std::string& identifier);
    void silence();
    InstrumentPreset newPreset(const std::string& name, const std::string& infoText, ModwheelDestination destination,
                               double tempo, int category) const;
    InstrumentPreset storeAsNewCopy(std::string name, const InstrumentPreset& base, const std::string& bankName,
                                    int category);
    void applyKeyboardRecord();
    std::shared_ptr<TopNavButton> navigationButton(ChildView panel) const;
    // Hands the save pop-over its values; false when the destination is no save pop-over.
    bool prepareSave(UIViewController& destination);
    void hold(double value);
    void scheduleDelayClear(bool thenAlert);
    void openMoreApps();
    void applyTempo(double tempo);
    double currentTempo() const;
    void stepOctave(int direction);
    void showLoadingArrows();
    void startTempoRepeat(void (ParentController::*step)());
    void stepTempo(int direction);
    void stepPreset(void (PresetsController::*operation)());
    void setLearnMode(bool on);
    void record(double value);
    void presentPanicAlert();
    void chooseFirstRunBufferLength();
    void shrinkRowTitlesToFit();
    void fitTitleFonts();

    std::shared_ptr<Conductor> conductor_;
    SettingsController settingsController_;
    // When a parameter value was last shown, in the loop clock's nanoseconds.
    std::atomic<std::int64_t> lastDisplayTime_;
    // The text the display shows next, and whether a main-queue block to show it is queued.
    std::mutex displayMutex_;
    std::string pendingDisplayText_;
    std::atomic<bool> displayUpdateQueued_{false};
    void showPendingDisplayText();
    std::vector<NotificationCenter::ObserverToken> observers_;
    // Whether the idle check that brings the preset name back is queued.
    std::atomic<bool> idleCheckPending_{false};
    void scheduleIdleCheck(double delaySeconds);
    // Runs `work` with the value under `key` on the main queue, for the echoes of incoming MIDI.
    template <class T>
    void echoOnMain(const Notification& notification, const std::string& key, void (*work)(ParentController&, T));
    // The keyboard animations running and the label mode the first of them found.
    int keyboardAnimations_ = 0;
    int rememberedLabelMode_ = 0;
    // The pads' heights at the last layout: a pad resized keeps its marker at its value.
    CGFloat pitchPadHeight_ = 0;
    CGFloat modPadHeight_ = 0;

    std::shared_ptr<MainController> mainControllerCache;
    std::shared_ptr<MoreController> moreControllerCache;
    std::shared_ptr<FXController> fxControllerCache;
    std::shared_ptr<SeqController> seqControllerCache;
    std::shared_ptr<PresetsController> presetsControllerCache;
    std::shared_ptr<AboutController> aboutControllerCache;
};
