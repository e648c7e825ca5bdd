/*
 * Prepares the screen, keeps it in step as it appears and disappears, and fills in the pop-overs
 * it opens. Loading happens once and connects tables, buttons and the MIDI listener. Each
 * appearance then subscribes to preset changes, catches up with the current preset and starts the
 * animation timer, and disappearing stops the timer and ends that subscription. Callbacks given to
 * timers and notification centres hold the screen weakly.
 */
#include "app/panels/PresetsController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Extensions/AddDoneButton.hpp"
#include "app/PopUpControllers/BankEditorPopOver.hpp"
#include "app/PopUpControllers/PresetEditPopOver.hpp"
#include "app/PopUpControllers/SearchViewController.hpp"
#include "app/Extensions/UIConstants.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIStoryboardSegue.hpp"

#include <algorithm>

namespace {

bool isPhone() {
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
}

// The alpha of 0 makes this fully transparent, so the pop-over's own view supplies what is seen.
const UIColor kPopOverClear(34 / 255.0, 34 / 255.0, 34 / 255.0, 0);

template <class Button>
void setTitleSize(const std::weak_ptr<Button>& button, CGFloat size) {
    if (auto b = button.lock()) b->titleLabel()->setFont(b->titleLabel()->font().withSize(size));
}

} // namespace

void PresetsController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto screen = self();
    if (auto field = presetDescriptionField.lock()) {
        field->setDelegate(screen);
        field->layer().setCornerRadius(12);
        field->layer().setBorderWidth(0);
    }
    if (auto presets = presetsTableView.lock()) presets->setSeparatorColor(UIColor(64 / 255.0, 64 / 255.0, 69 / 255.0, 1));
    // A collection is chosen before the tables get their data source below, so they have rows to
    // show the first time they ask. With no banks the choice stays open.
    if (const auto banks = orderedBanks(); !banks.empty()) showCollection(banks.front());
    setUpButtonCallbacks();
    if (auto banks = banksTableView.lock()) {
        banks->setDelegate(screen);
        banks->setDataSource(screen);
        banks->layer().setCornerRadius(8);
        banks->layer().setBorderWidth(0);
    }
    if (auto presets = presetsTableView.lock()) {
        presets->setDelegate(screen);
        presets->setDataSource(screen);
        presets->layer().setCornerRadius(4);
        presets->layer().setBorderWidth(0);
    }
    // Phones get a DONE button wired to tapDone, which saves the description. The text corrections
    // are turned off on phones only.
    if (isPhone())
        if (auto field = presetDescriptionField.lock()) {
            addDoneButton(*field, "DONE", screen, &PresetsController::tapDone);
            field->setAutocapitalizationType(UITextAutocapitalizationType::none);
            field->setAutocorrectionType(UITextAutocorrectionType::no);
            field->setSpellCheckingType(UITextSpellCheckingType::no);
        }
    // The original margins must be read here, before viewDidAppear can overwrite them with 4; they
    // are what a wide layout returns to.
    if (auto left = mainLeftConstraint.lock()) prevMainLeftConstraint = left->constant();
    if (auto right = mainRightConstraint.lock()) prevMainRightConstraint = right->constant();
    // The listener is never removed: the MIDI object holds the screen until it goes.
    if (conductor && conductor->midi) conductor->midi->addListener(screen);
    prepareFoxImages();
}

void PresetsController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Paired with the removal in viewDidDisappear. Both use this as the key, so they must keep
    // naming the same observer and centre.
    LocalNotificationCenter::shared().center()->addObserver(
        this, NotificationName::presetLoaded, [weak = weakSelf()](const Notification& n) {
            if (auto s = weak.lock()) s->presetLoadedNotification(n);
        });
    // While off screen this view hears no preset notifications, so the preset may have changed to
    // one in another bank. That bank is put on show before the tables reload.
    if (const auto uid = currentPresetUID())
        if (const auto bank = bankHolding(*uid); bank && (!visibleBankID || bank->uuid != *visibleBankID))
            showCollection(*bank);
    reloadTables();
    if (conductor) showPresetDescription(conductor->currentPreset);
    updateReorderButton();
}

// Runs the layout steps that need the final width, which is why they are not in viewDidLoad. It
// runs on every appearance, so each step has to give the same result when repeated.
void PresetsController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    const CGFloat width = view()->bounds().width();
    // At or below the plus phone width the side margins shrink to 4; above it the saved ones
    // return, so a change of width between appearances works both ways.
    const bool narrow = width <= UIConstants::plusPhoneWidth;
    if (auto left = mainLeftConstraint.lock()) left->setConstant(narrow ? 4 : prevMainLeftConstraint);
    if (auto right = mainRightConstraint.lock()) right->setConstant(narrow ? 4 : prevMainRightConstraint);
    startVUMeterTimer();
    auto center = NotificationCenter::defaultCenter();
    // viewDidDisappear clears only the local centre, so these two observers outlast a
    // disappearance. Without the removal every further appearance would add another pair.
    center->removeObserver(this);
    center->addObserver(this, UIApplicationWillEnterForegroundNotification, [weak = weakSelf()](const Notification&) {
        if (auto s = weak.lock()) s->startVUMeterTimer();
    });
    center->addObserver(this, UIApplicationDidEnterBackgroundNotification, [weak = weakSelf()](const Notification&) {
        if (auto s = weak.lock()) s->stopVUMeterTimer();
    });
    if (!isPhone()) return;
    // Only an exact match with the small width gives 8 points; all other phone widths get 10. The
    // remaining buttons use 9 at either size.
    const CGFloat size = width == UIConstants::smallPhoneWidth ? 8 : 10;
    if (auto field = presetDescriptionField.lock()) field->setFont(field->font().withSize(size));
    setTitleSize(doneEditingButton, size);
    setTitleSize(cancelEditingButton, size);
    setTitleSize(importButton, 9);
    setTitleSize(reorderButton, 9);
    setTitleSize(newPresetButton, 9);
    setTitleSize(newBankButton, 9);
    setTitleSize(categoryButton, 9);
    setTitleSize(searchButton, 9);
}

void PresetsController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    stopVUMeterTimer();
}

// Ends the subscription made in viewWillAppear; from here until the next appearance the screen
// does not follow preset changes.
void PresetsController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    LocalNotificationCenter::shared().center()->removeObserver(this);
}

// Runs before a segue's destination is shown and gives it the screen as delegate along with its
// starting values. A destination of an unexpected type, or an unknown identifier, is left as it
// is.
void PresetsController::prepare(UIStoryboardSegue& segue, UIResponder* sender) {
    UIViewController::prepare(segue, sender);
    const auto& destination = segue.destination();
    const std::string& id = segue.identifier();
    // A copy, empty without a conductor. Saving can go on without a preset and uses a placeholder
    // name, while editing has nothing to work on and stops.
    const auto current = conductor ? conductor->currentPreset : std::nullopt;
    if (id == "SegueToSave") {
        auto save = std::dynamic_pointer_cast<PresetSavePopOver>(destination);
        if (!save) return;
        save->delegate = self();
        save->presetName = current ? current->name : "New Preset";
        save->popoverPresentationController().backgroundColor = kPopOverClear;
    } else if (id == "SegueToEdit") {
        auto edit = std::dynamic_pointer_cast<PresetEditPopOver>(destination);
        if (!edit || !current) return;
        edit->delegate = self();
        edit->isEditingPreset = true;
        edit->presetName = current->name;
        edit->selectedPresetCategory = static_cast<int>(current->presetCategory);
        edit->popoverPresentationController().backgroundColor = kPopOverClear;
    } else if (id == "SegueToBankEdit") {
        auto editor = std::dynamic_pointer_cast<BankEditorPopOver>(destination);
        if (!editor) return;
        editor->delegate = self();
        // The editor gets a bank only when the visible collection is a stored one; a computed
        // collection fails the cast and leaves the editor's own bank value in place.
        if (const auto collection = visibleCollection())
            if (const auto* bank = dynamic_cast<const PresetBank*>(collection.get())) editor->bank = *bank;
        editor->setPreferredContentSize({300, 320});
        editor->popoverPresentationController().backgroundColor = UIColor::white(0.2, 1);
    } else if (id == "SegueToSearch") {
        auto search = std::dynamic_pointer_cast<SearchViewController>(destination);
        if (!search) return;
        search->delegate = self();
        search->presets = presetsByName();
    }
}

// A touch that reaches this view closes the keyboard. That ends the edit without saving the
// description.
void PresetsController::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    UIViewController::touchesBegan(touches, event);
    view()->endEditing(true);
}
