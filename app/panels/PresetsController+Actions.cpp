/*
 * Answers the presets screen's buttons, its file picker and the callbacks of the category browser
 * and search. A button reaches its method through a weak reference to the screen. A method that
 * adds a preset or a bank works on a bank held by value, passes it to presetsList and then puts it
 * on show. Imports end in one of two routes chosen by the file name, and refusals reach the user
 * through showImportMessage. Sounds are loaded through the conductor, which may be absent and is
 * therefore tested before use.
 */
#include "app/panels/PresetsController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/panels/CategoryController.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetSorting.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIDocumentPickerViewController.hpp"

#include <algorithm>

namespace {

// Banks are found by comparing these names, so after a change here a bank stored under the old
// name no longer matches and another one is made beside it.
constexpr const char* kUserBank = "User Bank";
constexpr const char* kImportBank = "Import Bank";
// A bank number is kept in a std::uint8_t: 256 banks use up 0 to 255, and a 257th would wrap round
// to 0.
constexpr std::size_t kBankNumberLimit = 256;

// The size test must come first because the subtraction is unsigned: with a text shorter than the
// ending it would wrap to a huge position, and compare would throw std::out_of_range. A text equal
// to the ending also matches, and case counts.
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Presets are matched by uid alone, so two presets with the same name still count as different
// ones.
bool holds(const PresetBank& bank, const std::string& uid) {
    return std::any_of(bank.presets.begin(), bank.presets.end(), [&](const InstrumentPreset& p) { return p.uid == uid; });
}

} // namespace

// Needs the outlets to be connected, which is why viewDidLoad calls it. An outlet whose button is
// gone is skipped, and the value the button passes to its callback is ignored.
void PresetsController::setUpButtonCallbacks() {
    auto bind = [this](const auto& outlet, void (PresetsController::*operation)()) {
        // The callback holds the screen weakly, so a button that outlives the screen does nothing
        // when pressed and never keeps the screen alive.
        if (auto button = outlet.lock())
            button->setCallback([weak = weakSelf(), operation](double) {
                if (auto screen = weak.lock()) ((*screen).*operation)();
            });
    };
    bind(importButton, &PresetsController::openDocumentPicker);
    bind(newPresetButton, &PresetsController::addNewPreset);
    bind(categoryButton, &PresetsController::openCategoryBrowser);
    bind(searchButton, &PresetsController::openSearch);
    bind(newBankButton, &PresetsController::addNewBank);
    bind(reorderButton, &PresetsController::toggleReorderMode);
    bind(doneEditingButton, &PresetsController::commitDescriptionEdit);
    bind(cancelEditingButton, &PresetsController::cancelDescriptionEdit);
}

// The screen makes itself the delegate, so the chosen file comes back later through
// documentPickerDidPickDocumentAt; nothing is imported here.
void PresetsController::openDocumentPicker() {
    auto picker = std::make_shared<UIDocumentPickerViewController>(std::vector<std::string>{kUTTypeText},
                                                                   UIDocumentPickerViewController::Mode::importMode);
    if (documentDirectory) picker->setDirectoryURL(*documentDirectory);
    picker->setDelegate(self());
    present(picker, true);
}

void PresetsController::documentPickerDidPickDocumentAt(UIDocumentPickerViewController&, const std::filesystem::path& url) {
    importSharedFile(url);
}

// Builds a bank value and no more: it joins the loaded banks only when the caller passes it to
// saveBank and addBank. The number is the count of ordered banks, so with three banks the new one
// gets number 3. An empty result means the numbers have run out, and callers must then give up.
std::optional<PresetBank> PresetsController::newUserBank() const {
    const auto count = orderedBanks().size();
    if (count >= kBankNumberLimit) {
        platform::writeToConsole("cannot add a bank: " + std::to_string(count) + " banks have every bank number\n");
        return std::nullopt;
    }
    // The check above leaves count at 255 or less, so the cast loses nothing.
    return PresetBank(std::nullopt, kUserBank, {}, static_cast<std::uint8_t>(count), true);
}

// The end of the file name decides the route: a bank file becomes a bank of its own, while a
// preset file goes into the bank on show or, failing that, into the import bank. Each refusal
// leaves through refuse, so the user gets a reason whichever step fails.
void PresetsController::importSharedFile(const std::filesystem::path& url) {
    const std::string name = url.filename().string();
    // Captures by reference, which holds only because it is called within this method;
    // showImportMessage copies the finished text for later use.
    const auto refuse = [&](const std::string& why) {
        showImportMessage("Import Failed", "\"" + name + "\" was not imported: " + why + ".");
    };
    if (endsWith(name, "pixtorn.bank.json")) {
        const auto imported = presetsList->importBank(url);
        if (!imported) return refuse(imported.error());
        showCollection(imported->bank);
        // The import has succeeded at this point. The message only explains why a second, similar
        // bank has appeared.
        if (imported->uuidTakenBy)
            showImportMessage("Bank Imported", "The bank in \"" + name + "\" is the loaded bank \"" + *imported->uuidTakenBy +
                                                   "\" or a copy of it. It was added beside it as \"" +
                                                   imported->bank.name + "\"; nothing was replaced.");
        return;
    }
    if (!endsWith(name, "pixtorn.preset.json")) {
        platform::writeToConsole("not importing " + url.string() + ": the name ends neither in pixtorn.bank.json nor in pixtorn.preset.json\n");
        return refuse("only files whose names end in \"pixtorn.bank.json\" or \"pixtorn.preset.json\" can be imported");
    }
    std::optional<PresetBank> destination;
    // Only a PresetBank can take the preset. A computed collection fails the cast and the
    // favourites bank is ruled out by name; both leave destination empty, which leads to the
    // import bank below.
    if (const auto collection = visibleCollection())
        if (const auto* bank = dynamic_cast<const PresetBank*>(collection.get());
            bank && bank->name != presetsList->favoritesBank().name)
            destination = *bank;
    if (!destination) {
        destination = presetsList->bank(kImportBank);
        // A new "Import Bank" joins the loaded banks, numbered, before the preset goes in,
        // so a second import finds it instead of writing over the first one's file; a file
        // that holds no preset makes none.
        const bool loaded = std::any_of(presetsList->banksLoaded.begin(), presetsList->banksLoaded.end(),
                                        [&](const PresetBank& b) { return b.uuid == destination->uuid; });
        if (!loaded) {
            if (const auto readable = PresetsManager::readPresetFile(url); !readable) return refuse(readable.error());
            if (orderedBanks().size() >= kBankNumberLimit) {
                platform::writeToConsole("cannot add a bank: every bank number is taken\n");
                return refuse("every bank number is taken");
            }
            presetsList->addBank(*destination, true);
            // The value in destination dates from before addBank, so it is replaced by the loaded
            // bank with the same uuid, and importPreset then works on the bank as the list now
            // holds it.
            for (const auto& b : presetsList->banksLoaded)
                if (b.uuid == destination->uuid) destination = b;
        }
    }
    const auto preset = presetsList->importPreset(url, *destination);
    if (!preset) return refuse(preset.error());
    if (conductor) conductor->loadPreset(*preset);
    selectTargetBank();
    reloadTables();
}

// The text is copied into the queued block because the caller's strings are gone by the time it
// runs.
void PresetsController::showImportMessage(const std::string& title, const std::string& message) {
    // After the picker that chose the file has closed.
    DispatchQueue::main()->async([weak = weakSelf(), title, message] {
        auto screen = weak.lock();
        // An alert needs a view in a window and no other controller presented over the screen.
        // When that fails the text goes to the console, so the outcome is still recorded.
        // isViewLoaded is tested before view() is asked for.
        if (!screen || !screen->isViewLoaded() || !screen->view()->window() || screen->presentedViewController()) {
            platform::writeToConsole(title + ": " + message + "\n");
            return;
        }
        auto alert = UIAlertController::alertController(title, message, UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::withTitle("OK", UIAlertActionStyle::cancel, {}));
        screen->present(alert, true);
    });
}

// The new preset goes to the first match of three: the ordinary bank on show, the bank named "User
// Bank", or a newly built bank. With a computed collection such as All on show, its name matches
// no ordered bank, so the second choice applies.
void PresetsController::addNewPreset() {
    InstrumentPreset preset(presetsList->uniquePresetName("Init Preset"));
    preset.isUser = true;
    if (conductor) conductor->loadPreset(preset);
    std::optional<PresetBank> destination;
    const auto banks = orderedBanks();
    if (visibleCollectionName)
        for (const auto& bank : banks)
            if (bank.name == *visibleCollectionName) {
                destination = bank;
                break;
            }
    if (!destination)
        for (const auto& bank : banks)
            if (bank.name == kUserBank) {
                destination = bank;
                break;
            }
    if (!destination) destination = newUserBank();
    if (!destination) return;
    // The bank must hold a uid only once, since lookups go by uid.
    if (!holds(*destination, preset.uid)) destination->presets.push_back(preset);
    saveBank(*destination);
    presetsList->addBank(*destination, true);
    showCollection(*destination);
}

// Looks for a destination in a different order from addNewPreset: "User Bank" comes first, even
// when another bank is on show, then the visible bank, then a new one.
void PresetsController::duplicatePresetToUserBank() {
    if (!conductor || !conductor->currentPreset) return;
    // This refers to the preset inside the conductor, so it must not be read after loadPreset
    // below, which may replace it.
    const InstrumentPreset& current = *conductor->currentPreset;
    std::optional<PresetBank> destination;
    const auto banks = orderedBanks();
    for (const auto& bank : banks)
        if (bank.name == kUserBank) {
            destination = bank;
            break;
        }
    if (!destination && visibleCollectionName)
        for (const auto& bank : banks)
            if (bank.name == *visibleCollectionName) {
                destination = bank;
                break;
            }
    if (!destination) destination = newUserBank();
    if (!destination) return;
    // The copy is built from the dictionary form. If that cannot be made, the method ends before
    // any bank has been changed or saved.
    const auto dictionary = current.dictionaryRepresentation();
    if (!dictionary) return;
    InstrumentPreset copy(*dictionary, true);
    copy.name = presetsList->uniquePresetName(current.name);
    copy.isUser = true;
    if (!holds(*destination, copy.uid)) destination->presets.push_back(copy);
    saveBank(*destination);
    presetsList->addBank(*destination, true);
    conductor->loadPreset(copy);
    showCollection(*destination);
}

// Sorts its own copy, so the order within the list is untouched. The category browser and the
// search both get their presets from here.
std::vector<InstrumentPreset> PresetsController::presetsByName() const {
    auto presets = presetsList->allPresets();
    sortPresetsByName(presets);
    return presets;
}

// Embeds the browser as a child that covers the screen instead of presenting it.
// closeCategoryBrowser takes it down again in the reverse manner, so a step added here needs its
// counterpart there.
void PresetsController::openCategoryBrowser() {
    auto browser = categoryController();
    // The data goes in before view() is called, because in UIKit that call loads the view if
    // needed and the browser's set-up may then read it.
    browser->delegate = self();
    browser->allPresets = presetsByName();
    if (conductor) browser->conductor = conductor;
    if (conductor && conductor->currentPreset) {
        browser->selectedPreset = conductor->currentPreset;
        browser->selectedPresetCategory = static_cast<int>(conductor->currentPreset->presetCategory);
    }
    addChild(browser);
    browser->view()->setFrame(view()->bounds());
    browser->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(browser->view());
    browser->didMoveToParent(this);
    // A child view added in code is told of its appearance by its parent.
    browser->viewWillAppear(false);
    browser->viewDidAppear(false);
}

// Keeps an existing browser in step with the list and never creates one. Without a current preset
// only the full list is renewed, and the chosen category and its grid stay as they are.
void PresetsController::updateCategoryBrowser() {
    auto browser = categoryControllerCache.lock();
    if (!browser) return;
    browser->allPresets = presetsByName();
    if (!conductor || !conductor->currentPreset) return;
    browser->selectedPreset = conductor->currentPreset;
    browser->selectedPresetCategory = static_cast<int>(conductor->currentPreset->presetCategory);
    browser->selectCategoryRow();
    // Filtering a list sorted by name keeps that order: with A in category 1, B in 2 and C in 1,
    // choosing category 1 leaves A, C.
    browser->currentPresets.clear();
    for (const auto& p : browser->allPresets)
        if (p.presetCategory == browser->selectedPresetCategory) browser->currentPresets.push_back(p);
    browser->reloadPresetGrid();
}

// The refresh after the block runs even when no browser exists, so the screen shows any changes
// made while it was covered.
void PresetsController::closeCategoryBrowser() {
    if (auto browser = categoryControllerCache.lock()) {
        browser->viewWillDisappear(false);
        browser->willMoveToParent(nullptr);
        browser->view()->removeFromSuperview();
        browser->removeFromParent();
    }
    reloadTables();
    if (conductor) showPresetDescription(conductor->currentPreset);
    updateReorderButton();
}

void PresetsController::openSearch() {
    performSegue("SegueToSearch", nullptr);
}

void PresetsController::categoryDidSelectPreset(const InstrumentPreset& preset) {
    loadPresetIfNotCurrent(preset);
}

void PresetsController::searchDidSelectPreset(const InstrumentPreset& preset) {
    loadPresetIfNotCurrent(preset);
}

// Choosing the loaded preset again does nothing. With no current preset the uid is empty and
// equals nothing, so the load goes ahead. It is queued with its own copy of the preset, which lets
// the browser or search finish its callback first.
void PresetsController::loadPresetIfNotCurrent(const InstrumentPreset& preset) {
    if (currentPresetUID() == preset.uid) return;
    DispatchQueue::main()->async([weak = weakSelf(), preset] {
        if (auto screen = weak.lock()) screen->loadSelectedPreset(preset);
    });
}

// Puts the bank holding the preset on show unless it already is, comparing banks by uuid. A preset
// found in no bank still loads and leaves the visible collection alone.
void PresetsController::loadSelectedPreset(const InstrumentPreset& preset) {
    showLoadingArrows();
    if (const auto bank = bankHolding(preset.uid); bank && (!visibleBankID || bank->uuid != *visibleBankID))
        showCollection(*bank);
    if (conductor) conductor->loadPreset(preset);
}

// Tests the limit itself because the bank comes from presetsList->newBank, not from newUserBank,
// which has its own test.
void PresetsController::addNewBank() {
    if (orderedBanks().size() >= kBankNumberLimit) {
        platform::writeToConsole("cannot add a bank: every bank number is taken\n");
        return;
    }
    const auto bank = presetsList->newBank(kUserBank, true);
    presetsList->addBank(bank, true);
    showCollection(bank);
}

// Each table flips its own editing state, and the button follows the presets table. If that table
// is gone, the button shows its normal look.
void PresetsController::toggleReorderMode() {
    auto presets = presetsTableView.lock();
    auto banks = banksTableView.lock();
    if (presets) {
        presets->setEditing(!presets->isEditing(), true);
        presets->reloadData();
    }
    if (banks) {
        banks->setEditing(!banks->isEditing(), true);
        banks->reloadData();
    }
    showReorderState(presets && presets->isEditing());
}

void PresetsController::showReorderState(bool editing) {
    auto button = reorderButton.lock();
    if (!button) return;
    if (editing) {
        button->setTitle("DONE!", UIControlStateNormal);
        button->setTitleColor(UIColor(0, 0, 0, 1), UIControlStateNormal);
        button->setBackgroundColor(UIColor(0.5034312, 0.6150647, 0.7451103, 1));
        return;
    }
    // Leaving edit mode also reloads the presets, since moved rows change their program numbers.
    // The current row is selected again afterwards because a reload clears the selection.
    button->setTitle("Reorder", UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    // The .0 matters: 81 / 255 in integers would be 0 and turn the button black.
    button->setBackgroundColor(UIColor(81 / 255.0, 88 / 255.0, 95 / 255.0, 1));
    if (auto presets = presetsTableView.lock()) presets->reloadData();
    selectCurrentPresetRow();
}

void PresetsController::commitDescriptionEdit() {
    saveDescription();
}

// Ending the edit saves nothing, as textViewDidEndEditing only switches the buttons. The typed
// text is dropped by writing the conductor's stored description over it.
void PresetsController::cancelDescriptionEdit() {
    view()->endEditing(true);
    const bool current = conductor && conductor->currentPreset;
    if (auto field = presetDescriptionField.lock()) field->setText(current ? conductor->currentPreset->infoText : "Text here");
}
