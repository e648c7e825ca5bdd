/*
 * Builds the main screen and switches the panels shown in its top area. viewDidLoad starts the
 * engine in the standalone app, wires the controls and shows each panel once; the first appearance
 * then loads the settings and restores the last preset. Panels are created on first request and
 * cached, and showChildPanel swaps the visible one and passes appearance calls on to it. After
 * each layout the panel is refitted to the space the control row leaves. isOnScreen_, topChildView
 * and appearedPanel_ tie these steps together, so their order matters.
 */
#include "app/Shell/ParentController.hpp"

#include "app/Extensions/FindSubviews.hpp"
#include "app/Extensions/UIConstants.hpp"
#include "app/panels/PresetsController.hpp"
#include "app/controls/KeyboardContainer.hpp"
#include "app/controls/TempoLabel.hpp"
#include "app/Shell/StartUpSequence.hpp"
#include "app/controls/MIDIKnob.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/StepLabel.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/TopNavButton.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/controls/TouchPoint.hpp"
#include "app/controls/VLVerticalPad.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/panels/FXController.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/MoreController.hpp"
#include "app/panels/SeqController.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/MIDI/VLBluetoothMIDIButton.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <algorithm>

namespace {

constexpr double kPhoneKeyboardDelaySeconds = 1.0;
constexpr double kReviewDelaySeconds = 3.0;
constexpr double kPlugInPlotDelaySeconds = 2.0;
constexpr int kIntroductionEvery = 7;
constexpr int kIntroductionUpTo = 21;
constexpr int kLockPopUpAfterLaunches = 20;
// Below this scale a panel's texts and controls are too small to use: the panel hides.
constexpr CGFloat kSmallestPanelScale = 0.25;
// The lowest space a panel is laid out in on a phone; below it the panel is scaled.
constexpr CGFloat kLowestPanelHeight = 96;

// Whether a panel has a layout of its own for the low space a phone's middle keyboard height
// leaves it in a root view `width` points wide. The layers, sequencer and presets panels' low
// rows need the tall phone's width.
bool laysOutInLowSpace(ChildView panel, CGFloat width) {
    // There is no default case, so a compiler can warn when a new panel is added without a
    // decision here.
    switch (panel) {
    case ChildView::mainView:
    case ChildView::fxView:
    case ChildView::aboutView: return true;
    case ChildView::moreView:
    case ChildView::seqView:
    case ChildView::presetsView: return width >= UIConstants::tallPhoneWidth;
    }
    return false;
}

bool isPhone() {
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
}

// Selects `button` alone among its alternates.
void selectAlone(const std::shared_ptr<TopNavButton>& button) {
    if (!button) return;
    if (const auto& alternates = button->alternateButtons()) {
        for (const auto& weak : *alternates) {
            if (auto other = weak.lock()) {
                other->setValue(0);
                other->setSelected(false);
            }
        }
    }
    // The button is usually among its own alternates, since viewDidLoad gives every button the
    // full list. It must therefore be switched on after the loop has switched the others off.
    button->setValue(1);
    button->setSelected(true);
}

} // namespace

UIColor ParentController::headerButtonColor() {
    return UIColor(66 / 255.0, 66 / 255.0, 72 / 255.0, 1);
}

UIColor ParentController::settingsGrey() {
    return UIColor(17 / 255.0, 17 / 255.0, 17 / 255.0, 1);
}

ParentController::ParentController() : urlOpener(std::make_shared<XdgURLOpener>()), presetsList(PresetsManager::shared()) {
    lastDisplayTime_.store(LoopClock::now().time_since_epoch().count());
}

// Observers are removed by token, so the notification centre keeps none that refer to this screen.
ParentController::~ParentController() {
    const auto& center = LocalNotificationCenter::shared().center();
    for (auto token : observers_) center->removeObserver(token);
    if (tempoChangeTimer) tempoChangeTimer->invalidate();
}

// Keeps the settings controller on the same conductor. The panels hold pointers of their own and
// get the new one only through passConductorToPanels.
void ParentController::setConductor(std::shared_ptr<Conductor> conductor) {
    conductor_ = std::move(conductor);
    settingsController_.conductor = conductor_;
}

std::shared_ptr<AppSetting> ParentController::appSettings() {
    return settingsController_.appSettings();
}

void ParentController::saveAppSettings() {
    settingsController_.saveAppSettings();
}

void ParentController::updateAndSaveAppSettings() {
    // The keyboard's record follows the keyboard before the live state is copied.
    if (auto keyboard = keyboardView()) {
        auto& record = settingsController_.keyboard;
        record.labelMode = keyboard->labelMode();
        record.octaveCount = keyboard->octaveCount();
        record.darkMode = keyboard->darkMode();
        record.currentVelocity = keyboard->currentVelocity();
        record.velocitySetting = keyboard->velocitySetting();
    }
    settingsController_.updateAndSaveAppSettings();
}

// The opposite way to updateAndSaveAppSettings: the stored record is pushed into the keyboard. It
// runs through the keyboardNeedsDisplay hook set in viewDidLoad.
void ParentController::applyKeyboardRecord() {
    auto keyboard = keyboardView();
    if (!keyboard) return;
    const auto& record = settingsController_.keyboard;
    keyboard->setLabelMode(static_cast<int>(record.labelMode));
    keyboard->setOctaveCount(static_cast<int>(record.octaveCount));
    keyboard->setDarkMode(record.darkMode);
    keyboard->setCurrentVelocity(record.currentVelocity);
    keyboard->setVelocitySetting(record.velocitySetting);
    keyboard->setNeedsDisplay();
}

// ---- Loading --------------------------------------------------------------------------------

void ParentController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto self = std::static_pointer_cast<ParentController>(shared_from_this());
    std::weak_ptr<ParentController> weak = self;
    // The settings controller is a member of this screen, so a strong pointer in its hook would
    // form a cycle and keep the screen alive for good.
    settingsController_.keyboardNeedsDisplay = [weak] {
        if (auto s = weak.lock()) s->applyKeyboardRecord();
    };
    if (auto save = saveButton.lock()) {
        save->setBackgroundColor(UIColor(56 / 255.0, 56 / 255.0, 56 / 255.0, 0));
        save->layer().setBorderWidth(0);
    }
    const bool standalone = deliverable == Deliverable::standalone;
    if (standalone) {
        // Runs before a conductor is created, so the conductor finds the engine prepared.
        StartUpSequence::prepareEngine();
        // A conductor set beforehand is kept. Only one made here still has to be passed to the
        // panels.
        if (!conductor_) {
            setConductor(Conductor::create(Deliverable::standalone));
            passConductorToPanels();
        }
        (void)StartUpSequence::startEngine(*conductor_, self);
        // The delayed set-up holds the screen.
        DispatchQueue::main()->asyncAfter(kDelayedSetUpSeconds, [self] {
            // Both are looked at when the delay ends, not when the block is queued, so a conductor
            // replaced meanwhile is the one that gets set up.
            if (self->conductor_ && self->delayedSetUp) self->delayedSetUp(*self->conductor_);
        });
        if (auto bluetooth = bluetoothButton.lock()) bluetooth->centerPopupIn(view());
        if (auto b = wheelsHeaderButton.lock()) b->removeFromSuperview();
        if (auto b = panicHeaderButton.lock()) b->removeFromSuperview();
    } else {
        // Outside the standalone app the header shows its wheels and panic buttons, while the
        // keyboard is hidden and takes no touches.
        if (auto b = wheelsHeaderButton.lock()) b->setHidden(false);
        if (auto b = moreButton.lock()) b->setHidden(true);
        if (auto b = panicHeaderButton.lock()) {
            b->setHidden(false);
            b->setBackgroundColor(headerButtonColor());
        }
        if (auto constraint = keyboardTopConstraint.lock()) constraint->setActive(false);
        if (auto container = keyboardContainerView.lock()) {
            container->setHidden(true);
            container->setUserInteractionEnabled(false);
        }
    }
    if (auto keyboard = keyboardView()) {
        keyboard->setDelegate(std::static_pointer_cast<pixtorn::VLKeyboardDelegate>(self));
        keyboard->setPolyphonicMode(true);
        // Set before the octave display is filled further down, which reads it: first octave 2
        // shows there as "0".
        keyboard->setFirstOctave(2);
    }
    topNavButtons = findSubviews<TopNavButton>(view());
    // The buttons refer to each other weakly. Strong references among them would form cycles and
    // none would ever be freed.
    std::vector<std::weak_ptr<NavButton>> alternates(topNavButtons.begin(), topNavButtons.end());
    for (const auto& button : topNavButtons) {
        button->setAlternateButtons(alternates);
        if (const auto& title = button->titleLabel()) {
            title->setNumberOfLines(1);
            title->setAdjustsFontSizeToFitWidth(true);
            title->setLineBreakMode(NSLineBreakMode::byClipping);
        }
    }
    // Needs the alternates assigned just above, as it goes through them to switch the others off.
    selectAlone(mainButton.lock());
    if (auto headsUp = headsUpView.lock()) {
        headsUp->layer().setCornerRadius(4);
        headsUp->layer().setBorderColor(UIColor::black());
        headsUp->layer().setBorderWidth(2);
    }
    if (auto button = presetLabelButton.lock()) button->setTitle(std::string(), UIControlStateNormal);
    if (auto bluetooth = bluetoothButton.lock()) {
        bluetooth->layer().setCornerRadius(2);
        bluetooth->layer().setBorderWidth(1);
    }
    if (auto octave = octaveLabel.lock()) {
        octave->setValueRange({0, 5});
        octave->layer().setBorderWidth(2);
        octave->layer().setBorderColor(UIColor::black());
        octave->layer().setCornerRadius(4);
        // The display reads the keyboard's octave from the first frame, as a press leaves it.
        if (auto keyboard = keyboardView()) {
            octave->setValue(keyboard->firstOctave());
            octave->setText(std::to_string(keyboard->firstOctave() - 2));
        }
    }
    setupCallbacks();
    // The markers were placed for the pads' heights as built.
    if (auto pad = pitchPad.lock()) pitchPadHeight_ = pad->bounds().size.height;
    if (auto pad = modWheelPad.lock()) modPadHeight_ = pad->bounds().size.height;
    // The mod wheel starts at the bottom with value 0, whereas the pitch pad rests at 0.5.
    if (auto pad = modWheelPad.lock()) pad->resetToPosition(0.5, 0);
    // Showing each panel once creates it and loads its view ahead of use. mainView must stay last:
    // the panel shown last remains, and its button is the one selected above. No appearance calls
    // go out yet, as the screen is not marked as on screen.
    for (ChildView panel : {ChildView::presetsView, ChildView::moreView, ChildView::seqView, ChildView::aboutView,
                            ChildView::fxView, ChildView::mainView})
        showChildPanel(panel);
    // This shared_ptr points at the settings controller but shares ownership with the screen. The
    // member has no owner of its own, so it is valid exactly as long as the screen lives.
    presetsList->setDelegate(std::shared_ptr<PresetManagerDelegate>(self, &settingsController_));
    addNotificationObservers();
    if (standalone && UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad) {
        // The layout is drawn for 1024 by 768 points and scaled to the screen's height; the
        // window the screen is shown in scales its design to its own size, so this is the
        // identity there.
        const auto window = view()->window();
        const CGFloat height = window ? window->bounds().size.height : UIDevice::kPadDesignSize.height;
        // Both factors come to height / 768, so the proportions stay: 768 gives 1 and 1536 gives
        // 2.
        view()->setTransform(CGAffineTransform::scale(height * 4 / 3 / 1024, height / 768));
        const CGRect frame = view()->frame();
        // Scaling happens about the centre and shifts the frame's origin, so the scaled frame is
        // moved back to the top left corner.
        view()->setFrame(CGRect(0, 0, frame.size.width, frame.size.height));
    }
}

// ---- Appearing ------------------------------------------------------------------------------

void ParentController::viewWillAppear(bool) {
    UIViewController::viewWillAppear(true);
    // The tempo display reads the engine owner's tempo from the first frame it shows.
    updateTempoDisplay();
    // The rest belongs to the first appearance only. A second run would load the settings again
    // and add each knob to midiKnobs_ twice.
    if (isLoaded) return;
    settingsController_.loadOrCreateSettings();
    const auto settings = appSettings();
    // From a launch count of 21 on, the sequencer panel is told that its lock pop-up has already
    // been shown.
    if (auto seq = seqController(); seq && settings->launches > kLockPopUpAfterLaunches) seq->shownLockPopUp = true;
    if (deliverable == Deliverable::standalone && conductor_) {
        // Relies on the settings loaded above for the stored uid. If no preset comes back, nothing
        // is loaded and the conductor stays as it is.
        if (auto preset = StartUpSequence::presetToRestore(presetsList->allPresets(), settings->currentPresetUID))
            conductor_->loadPreset(*preset);
    }
    for (const auto& panel : std::initializer_list<std::shared_ptr<UIViewController>>{
             mainController(), moreController(), fxController(), seqController()}) {
        if (!panel) continue;
        // Asking for the view loads it if need be, so the knobs exist before they are searched
        // for.
        const auto knobs = findSubviews<MIDIKnob>(panel->view());
        midiKnobs_.insert(midiKnobs_.end(), knobs.begin(), knobs.end());
    }
    isLoaded = true;
    if (settings->firstRun) chooseFirstRunBufferLength();
    if (deliverable == Deliverable::standalone && conductor_ && conductor_->instrument->audioRecorder)
        conductor_->instrument->audioRecorder->fileDelegate = std::static_pointer_cast<AudioRecorderFileDelegate>(
            std::static_pointer_cast<ParentController>(shared_from_this()));
}

void ParentController::chooseFirstRunBufferLength() {
    // The choice is not written here: the settings file keeps it from the next update-and-save
    // on, as the settings record copies the live buffer length only there.
    std::optional<VLSettings::BufferLength> length;
    // Phones and the model named "iPad 4" get 1024 samples and other pads 512. On any other device
    // the buffer length is left alone.
    if (isPhone() || UIDevice::current().modelName() == "iPad 4") length = VLSettings::BufferLength::samples1024;
    else if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad) length = VLSettings::BufferLength::samples512;
    if (!length) return;
    VLSettings::setBufferLength(*length);
    (void)AVAudioSession::sharedInstance()->setPreferredIOBufferDuration(length->duration());
}

void ParentController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Set before the panel is told that it appears. From here on showChildPanel also passes on
    // appearance calls when it swaps panels.
    isOnScreen_ = true;
    panelAppears(panelController(topChildView));
    auto self = std::static_pointer_cast<ParentController>(shared_from_this());
    const bool standalone = deliverable == Deliverable::standalone;
    const auto settings = appSettings();
    if (standalone) {
        if (isPhone()) {
            DispatchQueue::main()->asyncAfter(kPhoneKeyboardDelaySeconds, [self] {
                auto button = self->hideKeyboardButton.lock();
                if (!button) return;
                // Puts the button and flag into the full-height state and then acts as a tap,
                // which moves on to the next position. The phone therefore starts with the
                // keyboard at middle height.
                button->setSelected(true);
                self->isKeyboardMaxHeight = true;
                self->showKeyboardTapped(*button);
            });
        } else if (auto button = hideKeyboardButton.lock()) {
            // On other devices the standalone app offers no way to hide the keyboard.
            button->setHidden(true);
        }
        if (conductor_ && conductor_->currentPreset) updateDisplay(conductor_->currentPreset->name);
        const auto launches = settings->launches;
        // The count is read before this appearance adds to it. Multiples of 7 up to 21 qualify, so
        // 7, 14 and 21 do and 28 does not; a first run has its own line below.
        if (!settings->firstRun && launches <= kIntroductionUpTo && launches % kIntroductionEvery == 0)
            performSegue("SegueToIntro", this);
        if (settings->firstRun) performSegue("SegueToIntro", this);
    }
    if (isPhone()) fitTitleFonts();
    // Count 7 also brings up the introduction, so the review pop-up has to wait until the screen
    // is free.
    if (standalone && settings->launches == 7)
        DispatchQueue::main()->asyncAfter(kReviewDelaySeconds, [self] { self->reviewPopUpWhenFree(); });
    // The standalone app counts each appearance. Elsewhere the count only goes from 0 to 1 and
    // then stays.
    if (standalone || settings->launches < 1) settings->launches += 1;
    settings->numberOfTipsShown += 1;
    // The counter has just been raised, so the first appearance gives 1 and lets the tips show;
    // from 2 on both panels are told they have been seen.
    if (settings->numberOfTipsShown >= 2) {
        if (auto more = moreController()) more->didShowTips = true;
        if (auto seq = seqController()) seq->didShowTips = true;
    }
    // Cleared after the checks above have read it, and saved together with the counters.
    settings->firstRun = false;
    saveAppSettings();
}

void ParentController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // The panel is told before the screen gives up its on-screen mark, the reverse of
    // viewDidAppear.
    panelDisappears();
    isOnScreen_ = false;
}

void ParentController::panelAppears(const std::shared_ptr<UIViewController>& panel) {
    // A panel that has already been told is skipped, so each appearance is matched by one
    // disappearance.
    if (!panel || appearedPanel_.lock() == panel) return;
    panel->viewWillAppear(false);
    panel->viewDidAppear(false);
    appearedPanel_ = panel;
}

void ParentController::panelDisappears() {
    const auto panel = appearedPanel_.lock();
    // Cleared before the calls go out, so if they lead back here the panel is not told twice.
    appearedPanel_.reset();
    if (!panel) return;
    panel->viewWillDisappear(false);
    panel->viewDidDisappear(false);
}

void ParentController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    if (layOutScene_) layOutScene_(view()->bounds().size);
}

void ParentController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // A pad the layout resized shows its marker at the pad's value again, 6 points low as a
    // touch leaves it.
    const auto keepMarker = [](const std::shared_ptr<VLVerticalPad>& pad, CGFloat& lastHeight, double value) {
        if (!pad || !pad->touchPointView()) return;
        const CGSize size = pad->bounds().size;
        // The marker moves only when the height has changed, so an ordinary layout pass does not
        // disturb a touch. With value 0.5 and height 200 it goes to 106. lastHeight refers to the
        // member for that pad and is updated for the next pass.
        if (size.height != lastHeight)
            pad->touchPointView()->setCenter({size.width / 2, (1 - value) * size.height + 6});
        lastHeight = size.height;
    };
    // The pitch pad rests in its middle.
    if (auto pad = pitchPad.lock()) keepMarker(pad, pitchPadHeight_, 0.5);
    if (auto pad = modWheelPad.lock()) keepMarker(pad, modPadHeight_, pad->verticalValue());
    // Has to follow the layout, since it compares the frames of the row and the container.
    fitPanelAboveControlRow();
    if (isPhone()) {
        for (const auto& button : topNavButtons)
            if (const auto& title = button->titleLabel()) title->setFont(title->font().withSize(11));
        // Follows the fixed size of 11 and settles the row buttons, which the loop above does not
        // touch.
        shrinkRowTitlesToFit();
    }
    if (auto label = displayLabel.lock()) label->setFont(label->font().withSize(view()->bounds().size.width <= UIConstants::tallPhoneWidth ? 12 : 14));
}

void ParentController::fitPanelAboveControlRow() {
    const auto container = topContainerView.lock();
    const auto button = settingsButton.lock();
    // The control row is found as the parent of the settings button, so that button has to stay
    // directly inside it.
    const auto row = button ? button->superview() : nullptr;
    if (!container || !row || container->subviews().empty()) return;
    const auto& panel = container->subviews().front();
    const CGFloat height = container->bounds().height();
    // The subtraction relies on both frames sharing one parent's coordinates. With the row at 260
    // and a container at 60 that is 300 high, 200 points are left. Clamping covers a row above the
    // container's top or below its bottom.
    const CGFloat space = std::clamp<CGFloat>(row->frame().minY() - container->frame().minY(), 0, height);
    // A frame set under a leftover transform would give the wrong size, so the transform is
    // cleared first.
    panel->setTransform(CGAffineTransform::identity());
    // On a phone a panel lays itself out in the space left above the row (the full width, the
    // space's height), its texts at the sizes they take on a phone.
    if (isPhone() && space < height && space >= kLowestPanelHeight &&
        laysOutInLowSpace(topChildView, container->bounds().width())) {
        // An earlier pass may have hidden the panel for lack of space, so it is shown again here.
        panel->setHidden(false);
        panel->setFrame(CGRect(0, 0, container->bounds().width(), space));
        return;
    }
    // Elsewhere the panel is laid out for the whole area and scaled about its top centre to the
    // space left, so that none of it lies under the row; with too little space left it hides.
    panel->setFrame(container->bounds());
    // For 200 of 300 points the scale is two thirds. Scaling about the centre would leave the
    // panel from 50 to 250, and the shift of -50 brings it to 0 to 200. A height of 0 counts as
    // scale 1, which avoids dividing by zero.
    const CGFloat scale = height > 0 ? space / height : 1;
    panel->setHidden(scale < kSmallestPanelScale);
    if (scale < 1 && scale >= kSmallestPanelScale)
        panel->setTransform(CGAffineTransform{scale, 0, 0, scale, 0, -(1 - scale) * height / 2});
}

void ParentController::shrinkRowTitlesToFit() {
    // On the narrower phones a row button's box can be too narrow for the size its title was
    // given: the title takes the size the box holds.
    for (const auto& button : {std::static_pointer_cast<UIButton>(settingsButton.lock()),
                               std::static_pointer_cast<UIButton>(holdToggle.lock()), linkButton.lock(),
                               std::static_pointer_cast<UIButton>(wheelsButton.lock())}) {
        const auto& title = button ? button->titleLabel() : nullptr;
        if (!title) continue;
        const CGFloat size = title->font().pointSize();
        // The minimum means a title can only shrink here; one that already fits keeps its size.
        title->setFont(title->font().withSize(std::min(size, title->fontSizeToFitWidth())));
    }
}

void ParentController::fitTitleFonts() {
    auto main = mainButton.lock();
    if (!main || !main->titleLabel()) return;
    // Finds the smallest size that fits among the navigation titles and gives it to all of them,
    // so the buttons look alike.
    CGFloat size = main->titleLabel()->fontSizeToFitWidth();
    for (const auto& button : topNavButtons)
        if (const auto& title = button->titleLabel()) size = std::min(size, title->fontSizeToFitWidth());
    for (const auto& button : topNavButtons)
        if (const auto& title = button->titleLabel()) title->setFont(title->font().withSize(size));
    if (auto label = displayLabel.lock(); label && view()->bounds().size.width <= UIConstants::tallPhoneWidth)
        label->setFont(label->font().withSize(12));
    auto keys = configureKeyboardButton.lock();
    if (!keys || !keys->titleLabel()) return;
    // The keyboard settings button sets the size for the rest of the row and for the captions.
    const CGFloat second = keys->titleLabel()->fontSizeToFitWidth();
    for (const auto& button : {std::static_pointer_cast<UIButton>(settingsButton.lock()), std::static_pointer_cast<UIButton>(holdToggle.lock()), linkButton.lock()})
        if (button && button->titleLabel()) button->titleLabel()->setFont(button->titleLabel()->font().withSize(second));
    // Runs after the common size is given out, so only buttons too narrow for it become smaller.
    shrinkRowTitlesToFit();
    for (const auto& label : {std::static_pointer_cast<UILabel>(tempoLabel.lock()), std::static_pointer_cast<UILabel>(octaveLabel.lock()), pitchLabel.lock(), modLabel.lock()}) {
        if (!label) continue;
        // No larger than the label's box holds in height: a low caption keeps its whole line.
        const UIFont font = label->font();
        // Turns the box height into a font size through the font's own ratio: a box 12 high and a
        // font of size 10 with line height 12.5 allow 9.6.
        const CGFloat tallest = label->bounds().height() * font.pointSize() / font.lineHeight();
        label->setFont(font.withSize(std::min(second, tallest)));
    }
}

// ---- Panels ---------------------------------------------------------------------------------

template <class T>
std::shared_ptr<T> ParentController::instantiatePanel(std::shared_ptr<T>& cache, const std::string& storyboardName,
                                                      const std::string& identifier) {
    // A panel is made on first request and then reused, so it keeps its state while other panels
    // are shown. If nothing could be made the cache stays empty and the next request tries again.
    if (cache) return cache;
    auto board = UIStoryboard::named(storyboardName);
    cache = board ? board->instantiateViewController<T>(identifier) : nullptr;
    return cache;
}

std::shared_ptr<MainController> ParentController::mainController() {
    return instantiatePanel(mainControllerCache, "MainPanel", "MainController");
}
std::shared_ptr<MoreController> ParentController::moreController() {
    return instantiatePanel(moreControllerCache, "MorePanel", "MoreController");
}
std::shared_ptr<FXController> ParentController::fxController() {
    return instantiatePanel(fxControllerCache, "FXPanel", "FXController");
}
std::shared_ptr<SeqController> ParentController::seqController() {
    return instantiatePanel(seqControllerCache, "SeqPanel", "SeqController");
}
std::shared_ptr<PresetsController> ParentController::presetsController() {
    return instantiatePanel(presetsControllerCache, "PresetsPanel", "PresetsController");
}
std::shared_ptr<AboutController> ParentController::aboutController() {
    return instantiatePanel(aboutControllerCache, "About", "AboutController");
}

std::shared_ptr<UIViewController> ParentController::panelController(ChildView panel) {
    switch (panel) {
    case ChildView::mainView: return mainController();
    case ChildView::presetsView: return presetsController();
    case ChildView::moreView: return moreController();
    case ChildView::fxView: return fxController();
    case ChildView::seqView: return seqController();
    case ChildView::aboutView: return aboutController();
    }
    return nullptr;
}

std::shared_ptr<TopNavButton> ParentController::navigationButton(ChildView panel) const {
    switch (panel) {
    case ChildView::mainView: return mainButton.lock();
    case ChildView::moreView: return pcmButton.lock();
    case ChildView::fxView: return fxButton.lock();
    case ChildView::seqView: return seqButton.lock();
    case ChildView::aboutView: return aboutButton.lock();
    // The presets panel opens from the display label and has no button of its own, so callers must
    // expect null.
    case ChildView::presetsView: return nullptr;
    }
    return nullptr;
}

void ParentController::showChildPanel(ChildView panel) {
    if (auto presets = presetsController(); presets && presets->conductor && presets->conductor->currentPreset)
        updateDisplay(presets->conductor->currentPreset->name);
    auto container = topContainerView.lock();
    if (!container) return;
    // The old panel is told it disappears while its view is still in place.
    if (isOnScreen_) panelDisappears();
    // Goes through a copy of the list, because removing a view changes the container's own.
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(container->subviews())) subview->removeFromSuperview();
    // Set before the panel is fitted below, since fitPanelAboveControlRow chooses the layout by
    // it.
    topChildView = panel;
    if (auto controller = panelController(panel)) {
        // The order is the one UIKit expects of a container: add the child, place its view, then
        // report the move.
        addChild(controller);
        const auto& panelView = controller->view();
        container->addSubview(panelView);
        // A cached panel may still carry the scale from its last showing, which has to go before
        // its frame is set.
        panelView->setTransform(CGAffineTransform::identity());
        panelView->setFrame(container->bounds());
        panelView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        fitPanelAboveControlRow();
        controller->didMoveToParent(this);
        if (isOnScreen_) panelAppears(controller);
    }
    // aboutController() is called before the panel is compared, so the about panel is created
    // whichever panel is shown.
    if (auto about = aboutController(); about && panel == ChildView::aboutView)
        about->delegate = std::static_pointer_cast<AboutViewDelegate>(
            std::static_pointer_cast<ParentController>(shared_from_this()));
    isPresetsPanelVisible = panel == ChildView::presetsView;
}

void ParentController::showAboutMePage() {
    if (auto about = aboutController()) about->showAboutMePage();
}

// Has to run after every change of conductor, because each panel keeps its own pointer. Panels not
// yet made are created on the way.
void ParentController::passConductorToPanels() {
    settingsController_.conductor = conductor_;
    if (auto panel = mainController()) panel->conductor = conductor_;
    if (auto panel = moreController()) panel->conductor = conductor_;
    if (auto panel = fxController()) panel->conductor = conductor_;
    if (auto panel = seqController()) panel->conductor = conductor_;
    if (auto panel = presetsController()) panel->conductor = conductor_;
    if (auto panel = aboutController()) panel->conductor = conductor_;
}

void ParentController::displayLabelButtonTouchDown(UIControl&) {
    // The presets panel has no navigation button, so none may stay lit while it is open. Going
    // back lights the right one again.
    for (const auto& button : topNavButtons) {
        button->setValue(0);
        button->setSelected(false);
    }
    if (isPresetsPanelVisible) {
        // With no earlier panel remembered there is nowhere to go back to, and the presets stay
        // open.
        if (!prevTopChildView) return;
        showChildPanel(*prevTopChildView);
        if (auto button = navigationButton(*prevTopChildView)) {
            button->setValue(1);
            button->setSelected(true);
        }
        return;
    }
    // Remembered before showChildPanel overwrites topChildView.
    prevTopChildView = topChildView;
    showChildPanel(ChildView::presetsView);
    if (auto main = mainButton.lock(); main && main->alternateButtons()) {
        for (const auto& weak : *main->alternateButtons()) {
            if (auto other = weak.lock()) {
                other->setValue(0);
                other->setSelected(false);
            }
        }
    }
}

void ParentController::AppNameTapped(UIControl&) {
    selectAlone(mainButton.lock());
    showChildPanel(ChildView::mainView);
}

void ParentController::seqLabelOnTapped() {
    showChildPanel(ChildView::seqView);
    selectAlone(seqButton.lock());
}

void ParentController::updateSequencerToggle() {
    auto seq = seqController();
    auto toggle = seq ? seq->seqEnableToggle.lock() : nullptr;
    if (!toggle) return;
    // Any positive running value counts as on, and a missing conductor as off. The toggle's value
    // and selected state are both set from it, so they cannot disagree.
    const double on = conductor_ && conductor_->instrument->seq.isRunning > 0 ? 1 : 0;
    toggle->setValue(on);
    toggle->setSelected(on == 1);
    toggle->setNeedsDisplay();
}
