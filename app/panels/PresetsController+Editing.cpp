/*
 * Carries edits of descriptions, preset names and bank names from the screen into the list, and
 * shares banks as files. A preset edit is made on a copy of the conductor's current preset and
 * handed to presetsList; the conductor's own copy is then updated, because the two are separate
 * values. Table reloads are followed by selecting the row again, since a reload clears the
 * selection.
 */
#include "app/panels/PresetsController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/panels/PresetCell.hpp"
#include "app/panels/PresetCollectionCell.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"
#include "platform/uikit/UIActivityViewController.hpp"

// The two editing buttons and the four others swap places, so no bank or preset can be added,
// imported or reordered from these buttons while a description is being typed.
void PresetsController::showDescriptionEditingButtons(bool editing) {
    for (const auto& button : {doneEditingButton, cancelEditingButton})
        if (auto b = button.lock()) b->setHidden(!editing);
    if (auto b = newPresetButton.lock()) b->setHidden(editing);
    if (auto b = newBankButton.lock()) b->setHidden(editing);
    if (auto b = reorderButton.lock()) b->setHidden(editing);
    if (auto b = importButton.lock()) b->setHidden(editing);
}

void PresetsController::textViewDidBeginEditing(UITextView&) {
    showDescriptionEditingButtons(true);
}

void PresetsController::textViewDidEndEditing(UITextView&) {
    showDescriptionEditingButtons(false);
}

// Works without a loaded view as far as the keyboard is concerned, but needs a current preset and
// a live text field; otherwise nothing is stored.
void PresetsController::saveDescription() {
    if (isViewLoaded()) view()->endEditing(true);
    if (!conductor || !conductor->currentPreset) return;
    auto field = presetDescriptionField.lock();
    if (!field) return;
    const std::string text = field->text();
    InstrumentPreset described = *conductor->currentPreset;
    described.infoText = text;
    // The favourites copy keeps its description: favourites are a list of marks, and
    // their own copy only changes when the preset is saved over or toggled again.
    presetsList->updatePreset(*conductor->currentPreset, described, false);
    // The conductor's copy must change too, or cancelDescriptionEdit would later bring the old
    // text back.
    conductor->currentPreset->infoText = text;
}

void PresetsController::tapDone() {
    saveDescription();
}

// Receives the result of the edit pop-over; only the name and the editing flag are used. The
// rename in the list comes first, so when it fails the conductor keeps its preset and no
// notification goes out.
void PresetsController::didFinishEditing(const std::string& name, bool isEditingPreset, const std::string&, int, bool) {
    if (!conductor || !conductor->currentPreset) {
        presetsDiagnostic(std::string("didFinishEditing fail - conductor isNil: ") + (conductor ? "false" : "true") +
                          " currentPreset isNil: " + (conductor && conductor->currentPreset ? "false" : "true"));
        return;
    }
    InstrumentPreset preset = *conductor->currentPreset;
    if (isEditingPreset) {
        // The preset's own name counts as taken, so an unchanged name saved gets a number:
        // every save of the pop-over is a rename the user asked for.
        const auto used = presetsList->renamePreset(preset, name);
        if (!used) {
            presetsDiagnostic("didFinishEditing - no bank holds preset " + preset.uid);
            return;
        }
        // The list may have settled on another name than the one asked for, so its answer is shown
        // and not the typed text.
        preset.name = *used;
    }
    conductor->currentPreset = preset;
    if (auto presets = presetsTableView.lock()) presets->reloadData();
    selectCurrentPresetRow();
    // No sound is loaded here; the notification is posted so that whatever displays the current
    // preset, this screen included, picks up the changed values.
    LocalNotificationCenter::shared().center()->post(NotificationName::presetLoaded, std::any(conductor->instrument->uid),
                                                     {{"preset", preset}});
}

void PresetsController::renameBank(const PresetBank& bank, const std::string& to) {
    // Copied before the rename because bank is a reference and may lead to the very object whose
    // name is about to change.
    const std::string oldName = bank.name;
    const auto newName = presetsList->renameBank(bank, to);
    if (!newName) return;
    // A renamed visible bank stays visible: the old name would match nothing and leave
    // the presets table, the arrows and program change without a collection.
    if (visibleCollectionName == oldName && visibleBankID == bank.uuid) visibleCollectionName = *newName;
    if (auto banks = banksTableView.lock()) banks->reloadData();
    selectVisibleCollectionRow();
}

void PresetsController::editBankPressed(PresetCollectionCell& cell) {
    presetsDiagnostic("bankEdit " + (cell.collection ? cell.collection->collectionName() : std::string("no name in collection")) +
                      " - use presetsList.renameBank(bank)");
    performSegue("SegueToBankEdit", &cell);
}

// Only a stored bank can be shared; computed collections fail the cast and nothing happens. The
// file is written from a copy with a fresh uuid, so the loaded bank keeps its own identity and the
// file carries a different one.
void PresetsController::shareBankPressed() {
    const auto collection = visibleCollection();
    const auto* bank = collection ? dynamic_cast<const PresetBank*>(collection.get()) : nullptr;
    if (!bank) return;
    PresetBank copy = *bank;
    copy.uuid = VLNewUUIDString();
    const auto file = DiskManager().temporaryBankFile(copy);
    if (!file) return presetsDiagnostic("Share bank failed");
    // The temporary file must stay until the sheet is done with it, so it is removed in the
    // completion and not here.
    presentShareSheet(*file, [](const std::filesystem::path& url) { removeTemporaryShareFile(url); });
}

// The completion runs whether the user shared or cancelled, as the handler ignores its flag; that
// makes it a fit place for cleaning up. The handler keeps its own copy of the path because it
// outlives this call.
void PresetsController::presentShareSheet(const std::filesystem::path& url, ShareCompletion completion) {
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<std::filesystem::path>{url});
    if (documentDirectory) sheet->setDirectoryURL(*documentDirectory);
    sheet->setCompletionWithItemsHandler([url, completion = std::move(completion)](bool) {
        if (completion) completion(url);
    });
    // On an iPad UIKit needs an anchor for this sheet. An empty rectangle at the centre with no
    // arrow directions floats it in the middle: bounds of 1024 by 768 from the origin give the
    // point 512, 384.
    auto& popover = sheet->popoverPresentationController();
    popover.sourceView = view();
    const CGRect b = view()->bounds();
    popover.sourceRect = CGRect(b.midX(), b.midY(), 0, 0);
    popover.permittedArrowDirections = 0;
    present(sheet, true);
}

void PresetsController::performCellSegue(const std::string& identifier) {
    performSegue(identifier, this);
}
