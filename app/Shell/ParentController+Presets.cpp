/*
 * Reacts to loaded presets, steps through and saves them, and sees a finished recording safely to
 * a folder. A save takes the conductor's live parameters, changes a copy of a bank, hands that
 * copy to the presets manager, then refreshes the presets panel and announces the result. A
 * recording waits in unsavedRecording_ from the moment it is shared until it is saved, discarded
 * or kept. The share sheet and the discard alert lead to each other until one of those happens.
 * Blocks queued for later hold the screen weakly, so they do nothing once it is gone.
 */
#include "app/Shell/ParentController.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/PopUpControllers/PresetSavePopOver.hpp"
#include "app/panels/PresetsController.hpp"
#include "app/panels/SeqController.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetCollection.hpp"

#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/uikit/UIActivityViewController.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UIView.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

constexpr double kArrowResetSeconds = 0.2;
constexpr double kStepControlsRefreshSeconds = 0.2;
constexpr double kSavedNameDisplaySeconds = 0.1;
constexpr double kDiceSpinSeconds = 0.4;

// Compares uids, not names, so two presets with the same name still count as different ones.
bool holds(const PresetBank& bank, const std::string& uid) {
    return std::any_of(bank.presets.begin(), bank.presets.end(), [&](const InstrumentPreset& p) { return p.uid == uid; });
}

// The banks without the favourites bank, in bank order.
std::vector<PresetBank> orderedBanks(const PresetsManager& presets) {
    auto banks = banksExcludingFavorites(presets.banksLoaded);
    sortBanksByBankNumber(banks);
    return banks;
}

// Returns a copy of the first bank with exactly this name. A caller that changes it has to hand it
// back with saveBank and addBank, as storeAsNewCopy does.
std::optional<PresetBank> bankNamed(const std::vector<PresetBank>& banks, const std::string& name) {
    for (const auto& bank : banks)
        if (bank.name == name) return bank;
    return std::nullopt;
}

} // namespace

// ---- Preset loaded --------------------------------------------------------------------------

void ParentController::presetLoadedNotification(const Notification& notification) {
    // The local shared pointer keeps one conductor in use for the whole handler, even if
    // conductor_ is replaced meanwhile.
    const auto owner = conductor_;
    const auto* object = notification.objectAs<std::string>();
    // With a conductor, only a notification that carries its instrument's uid is accepted, so
    // loads in another instance pass by. Without one, only a notification with no object is.
    const bool ownerMatches = owner ? (object && *object == owner->instrument->uid) : object == nullptr;
    if (!ownerMatches) return;
    const auto* preset = notification.userInfoValue<InstrumentPreset>(NotificationUserInfoKey::preset);
    if (!preset) return;
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    auto main = DispatchQueue::main();
    // Queued before the conductor is needed, so the arrows put up by showLoadingArrows come back
    // even when there is no conductor.
    main->asyncAfter(kArrowResetSeconds, [weak] {
        if (auto self = weak.lock()) self->setArrowImages("left-arrow", "right-arrow");
    });
    if (!owner) return;
    // The uid is only set here; the queued block at the end writes the settings out. With no
    // current preset an empty string is recorded.
    appSettings()->currentPresetUID = owner->currentPreset ? owner->currentPreset->uid : std::string();
    // With the sequence locked, the values held in oldSeq are written over the live sequence, so
    // the pattern survives the change of preset.
    if (owner->lockSequence) {
        const auto& saved = owner->oldSeq;
        // A parameter that is missing or has no backing object is skipped, so the others are still
        // restored.
        const auto setParameter = [&](BaseParameter parameter, double value) {
            if (const auto& p = owner->parameter(parameter); p && p->param) p->param->setValue(static_cast<float>(value));
        };
        setParameter(BaseParameter::seqDivision, saved.division);
        setParameter(BaseParameter::seqGate, saved.gate);
        setParameter(BaseParameter::seqEnable, saved.isRunning);
        auto& live = owner->instrument->seq;
        // These fields go straight into the live sequence rather than through a parameter, and the
        // panel is told to refresh its step controls a little later.
        live.isStepOn = saved.isStepOn;
        live.stepOffset = saved.stepOffset;
        live.steps = saved.steps;
        live.destination = saved.destination;
        main->asyncAfter(kStepControlsRefreshSeconds, [weak] {
            if (auto self = weak.lock())
                if (auto seq = self->seqController()) seq->refreshStepControls();
        });
    }
    // The preset's tempo is taken over only in the standalone app, with the setting on and a
    // sequencer present. The sequence record and the sequencer must get the same number: a preset
    // with tempo 98 sets both to 98.
    if (deliverable == Deliverable::standalone && appSettings()->loadTempoWithPreset && owner->sequencerAU()) {
        owner->instrument->seq.tempo = preset->seqTempo;
        owner->sequencerAU()->setBpm(preset->seqTempo);
    }
    // The preset belongs to the notification, which may be gone when the block runs, so the block
    // carries its own copy. It runs after the tempo was set above, so the display shows the new
    // one.
    main->async([weak, copy = *preset] {
        auto self = weak.lock();
        if (!self) return;
        self->updateTempoDisplay();
        self->saveAppSettings();
        self->updateDisplay(copy.name);
    });
}

// ---- Stepping -------------------------------------------------------------------------------

void ParentController::stepPreset(void (PresetsController::*operation)()) {
    showLoadingArrows();
    // shared_ptr has no ->* operator, so the pointer is dereferenced before the member function is
    // applied.
    if (auto presets = presetsController()) ((*presets).*operation)();
}

void ParentController::leftPresetPressed() {
    stepPreset(&PresetsController::previousPreset);
}

void ParentController::rightPresetPressed() {
    stepPreset(&PresetsController::nextPreset);
}

void ParentController::randomPressed() {
    showLoadingArrows();
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    // The spin and the load are independent: the load is requested straight after the animation
    // starts and does not wait for its end.
    UIView::animate(kDiceSpinSeconds, 0, [weak] {
        if (auto self = weak.lock()) self->spinDice();
    });
    if (auto presets = presetsController()) presets->loadRandomPreset();
}

// ---- Saving ---------------------------------------------------------------------------------

bool ParentController::prepareSave(UIViewController& destination) {
    // A destination of another type gives false, on which prepare stops.
    auto* save = dynamic_cast<PresetSavePopOver*>(&destination);
    if (!save) return false;
    save->delegate = std::static_pointer_cast<PresetPopOverDelegate>(std::static_pointer_cast<ParentController>(shared_from_this()));
    // Empty both without a conductor and without a current preset. The popover then gets the name
    // "New Preset" and keeps its own category.
    const auto current = conductor_ ? conductor_->currentPreset : std::nullopt;
    save->presetName = current ? current->name : std::string("New Preset");
    auto presets = presetsController();
    // The visible collection is preselected only if it names a collection or a bank other than the
    // favourites. Otherwise the popover keeps its own choice of bank.
    if (presets && presets->visibleCollectionName) {
        std::vector<std::string> names;
        for (const auto& collection : presetsList->collections()) names.push_back(collection->collectionName());
        for (const auto& bank : orderedBanks(*presetsList)) names.push_back(bank.name);
        if (std::find(names.begin(), names.end(), *presets->visibleCollectionName) != names.end())
            save->bankSelectedName = *presets->visibleCollectionName;
    }
    if (presets) save->pickerBankNames = presets->bankNames();
    if (current) save->selectedPresetCategory = static_cast<int>(current->presetCategory);
    save->popoverPresentationController().backgroundColor = UIColor(34 / 255.0, 34 / 255.0, 34 / 255.0, 0);
    return true;
}

// Takes a snapshot of the conductor's current parameters, so conductor_ must be set.
// didFinishEditing checks that before any path leads here.
InstrumentPreset ParentController::newPreset(const std::string& name, const std::string& infoText,
                                             ModwheelDestination destination, double tempo, int category) const {
    return InstrumentPreset(name, conductor_->allParameters(), infoText, 0, 0, destination, tempo, category);
}

// Stores the live sound as a new preset in the named bank or, failing that, in the one the presets
// panel picks. If neither exists, the copy is returned without being stored in a bank.
InstrumentPreset ParentController::storeAsNewCopy(std::string name, const InstrumentPreset& base,
                                                  const std::string& bankName, int category) {
    // Only a name left the same as the base preset's is made unique. A name the user changed is
    // kept as typed.
    if (name == base.name) name = presetsList->uniquePresetName(name);
    const auto copy = newPreset(name, "Primara Pixtorn", conductor_->modwheelDest.load(), conductor_->instrument->seq.tempo, category);
    auto presets = presetsController();
    // The panel is asked before the name is looked up, so selectTargetBank runs even when bankName
    // finds a bank, and the lookup sees the bank list as it stands after that call.
    const auto chosen = presets ? std::optional<PresetBank>(presets->selectTargetBank()) : std::nullopt;
    auto target = bankNamed(orderedBanks(*presetsList), bankName);
    if (!target) target = chosen;
    if (!target) return copy;
    if (!holds(*target, copy.uid)) target->presets.push_back(copy);
    // target is a copy, so adding to it changes nothing by itself: it is saved, then given to the
    // manager, then shown by the panel.
    saveBank(*target);
    presetsList->addBank(*target, true);
    if (presets) presets->showCollection(*target);
    return copy;
}

// Ends in one of three ways: a rename, a new copy, or an update of the stored preset, which stays
// in its bank or moves to the chosen one. The last two go on to make the result current and
// announce it; a rename returns before that.
void ParentController::didFinishEditing(const std::string& name, bool isEditingPreset, const std::string& bankName,
                                        int category, bool shouldMakeNewCopy) {
    if (!conductor_) {
        platform::print("deboog: didFinishEditing fail - conductor isNil:");
        return;
    }
    // Without a current preset the base is built from the live parameters and takes the typed
    // name. If it is then stored as a new copy, storeAsNewCopy finds both names equal and asks for
    // a unique one.
    const InstrumentPreset base = conductor_->currentPreset
                                      ? *conductor_->currentPreset
                                      : newPreset(name, "Primara Pixtorn", ModwheelDestination::layerMix, 120, category);
    // Only the name is used here; the bank and category passed in have no effect on a rename.
    if (isEditingPreset) {
        if (!presetsList->renamePreset(base, name)) platform::print("deboog: newName was same as old " + name);
        return;
    }
    InstrumentPreset result = base;
    // A local copy of the list. found and old point into it, so they stay valid while the banks
    // are changed below.
    const auto all = presetsList->allPresets();
    const auto found = std::find_if(all.begin(), all.end(), [&](const InstrumentPreset& p) { return p.uid == base.uid; });
    if (shouldMakeNewCopy || found == all.end()) {
        // A preset no bank holds is stored as a new copy, so what is announced is kept.
        result = storeAsNewCopy(name, base, bankName, category);
    } else {
        const InstrumentPreset& old = *found;
        // The info text is kept from the stored preset, while the parameters, mod wheel
        // destination and tempo come from the live sound.
        const InstrumentPreset updated =
            newPreset(name, old.infoText, conductor_->modwheelDest.load(), conductor_->instrument->seq.tempo, category);
        const auto banks = orderedBanks(*presetsList);
        // The preset's own bank is the first one in bank order that holds it. The favourites are
        // left out, as they can hold a preset that also lives elsewhere.
        std::optional<PresetBank> home;
        for (const auto& bank : banks)
            if (!home && holds(bank, old.uid)) home = bank;
        // Noted before the old preset is removed, so that the updated one can take its place among
        // the favourites after a move.
        const auto favorites = presetsList->favoritesBank();
        const bool wasFavorite = holds(favorites, old.uid);
        auto target = bankNamed(banks, bankName);
        // A name that is no bank (such as the collection "All") keeps the preset in its own bank.
        if (!target) target = home;
        // Neither the name nor a search gave a bank, as when only the favourites hold the preset.
        if (!target) {
            result = storeAsNewCopy(name, base, bankName, category);
        } else if (home && home->uuid == target->uuid) {
            // Banks are compared by uuid, so the preset is replaced in place only when the chosen
            // bank really is its own.
            presetsList->updatePreset(old, updated, true);
            result = updated;
        } else {
            // A move: the old preset leaves its bank before the updated one is added to the
            // target. This is also the way for a preset that had no bank but the favourites when
            // the name does give one.
            presetsList->removePreset(old);
            if (!holds(*target, updated.uid)) target->presets.push_back(updated);
            saveBank(*target);
            presetsList->addBank(*target, true);
            platform::print(std::string("wasFavorite: ") + (wasFavorite ? "true" : "false"));
            if (wasFavorite) {
                // Looked up only now, because an iterator into banksLoaded taken earlier could be
                // left dangling by addBank. Unlike target, this is the manager's own bank, so the
                // change takes effect in place.
                auto loaded = std::find_if(presetsList->banksLoaded.begin(), presetsList->banksLoaded.end(),
                                           [&](const PresetBank& b) { return b.uuid == favorites.uuid; });
                if (loaded != presetsList->banksLoaded.end()) {
                    platform::print("got here");
                    if (!holds(*loaded, updated.uid)) loaded->presets.push_back(updated);
                    saveBank(*loaded);
                } else {
                    platform::print("Warning: Could not find favorites bank instance (UUID: " + favorites.uuid +
                                    ") to update.");
                }
            }
            if (auto presets = presetsController()) presets->showCollection(*target);
            result = updated;
        }
    }
    // Set before the panel is refreshed, so whatever reads the current preset from here on finds
    // the stored one.
    conductor_->currentPreset = result;
    if (auto presets = presetsController()) {
        if (auto table = presets->presetsTableView.lock()) table->reloadData();
        // Comes after the reload, since reloading a table drops its selection.
        presets->selectCurrentPresetRow();
        presets->showPresetDescription(result);
    }
    // Posted without an object, so presetLoadedNotification ignores it while there is a conductor.
    // The delayed block below therefore shows the name.
    LocalNotificationCenter::shared().center()->post(NotificationName::presetLoaded, {},
                                                     {{NotificationUserInfoKey::preset, result}});
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->asyncAfter(kSavedNameDisplaySeconds, [weak, shown = result.name] {
        if (auto self = weak.lock()) self->updateDisplay(shown);
    });
}

// ---- Sharing a recording --------------------------------------------------------------------

void ParentController::shareRecording(const std::shared_ptr<VLAudioFile>& file) {
    if (!file) return;
    // Only the path is kept; the sheet, the alert and the rescue copy all work from it, not from
    // the audio file object. It replaces a path still waiting there.
    unsavedRecording_ = file->url();
    presentRecordingSheet();
}

// Also called again from the alert's Save button, so it may run several times for one recording.
void ParentController::presentRecordingSheet() {
    if (!unsavedRecording_) return;
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<std::filesystem::path>{*unsavedRecording_});
    std::string problem;
    if (const auto music = platform::musicDirectory()) {
        // A folder that already exists is no error. The second check catches a path that is still
        // not a folder although no error was reported.
        std::error_code error;
        std::filesystem::create_directories(*music, error);
        if (!error && std::filesystem::is_directory(*music, error)) sheet->setDirectoryURL(*music);
        else problem = "Cannot make the music folder " + music->string() + ": " +
                       (error ? error.message() : std::string("it is no folder"));
    }
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    sheet->setCompletionWithItemsHandler([weak](bool saved) {
        // The sheet is still on screen while it reports.
        DispatchQueue::main()->async([weak, saved] {
            if (auto self = weak.lock()) self->recordingSheetClosed(saved);
        });
    });
    // On a pad the sheet is a popover and needs an anchor. An empty rectangle at the centre, with
    // no arrow allowed, centres it: in a 1024 by 768 view that is (512, 384).
    if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad) {
        auto& popover = sheet->popoverPresentationController();
        popover.sourceView = view();
        const CGRect bounds = view()->bounds();
        popover.sourceRect = CGRect(bounds.midX(), bounds.midY(), 0, 0);
        popover.permittedArrowDirections = 0;
    }
    // The problem is shown on the sheet itself, which still opens, so the recording can be saved
    // despite the missing folder.
    if (!problem.empty()) {
        sheet->showProblem(problem);
        VLLog("Error: " + problem);
    }
    presentWhenFree(sheet);
}

// Closing the sheet without saving leads to the alert, and its Save button back to the sheet. The
// path is forgotten only once the recording is saved or discarded.
void ParentController::recordingSheetClosed(bool saved) {
    if (!unsavedRecording_) return;
    if (saved) {
        unsavedRecording_.reset();
        return;
    }
    auto alert = UIAlertController::alertController(
        "Discard Recording?", unsavedRecording_->filename().string() + " has not been saved.", UIAlertControllerStyle::alert);
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    alert->addAction(UIAlertAction::withTitle("Discard", UIAlertActionStyle::destructive, [weak](UIAlertAction&) {
        const auto self = weak.lock();
        // Checked again, because the recording may have been kept by keepUnsavedRecording while
        // the alert was open.
        if (!self || !self->unsavedRecording_) return;
        std::error_code error;
        // A failed removal is not reported, and the path is forgotten all the same.
        std::filesystem::remove(*self->unsavedRecording_, error);
        self->unsavedRecording_.reset();
    }));
    alert->addAction(UIAlertAction::withTitle("Save", UIAlertActionStyle::defaultStyle, [weak](UIAlertAction&) {
        // The alert is still on screen while its action runs.
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->presentRecordingSheet();
        });
    }));
    presentWhenFree(alert);
}

// Writes a copy of the waiting recording to the music folder or, if that fails, the home folder,
// and returns its path. The first file is left where it is. An empty result means nothing was
// waiting or no copy could be made; in the second case the path is kept.
std::optional<std::filesystem::path> ParentController::keepUnsavedRecording() {
    if (!unsavedRecording_) return std::nullopt;
    const auto take = *unsavedRecording_;
    // Read once, ahead of the folders: if the recording cannot be read, no other folder would
    // help.
    const auto bytes = platform::readWholeFile(take);
    if (!bytes) {
        VLLog("Error: the recording " + take.string() + " that was not saved cannot be read: " +
              bytes.error().localizedDescription());
        return std::nullopt;
    }
    std::vector<std::filesystem::path> folders;
    if (const auto music = platform::musicDirectory()) folders.push_back(*music);
    if (const char* home = std::getenv("HOME"); home && *home) folders.emplace_back(home);
    for (const auto& folder : folders) {
        std::error_code error;
        // An error here is not looked at, because a folder that could not be made shows up as a
        // failed write and the next one is tried.
        std::filesystem::create_directories(folder, error);
        // A name no file has yet: an earlier take of the same second stays.
        auto target = folder / take.filename();
        // Numbers start at 2 and are added to the first stem: if take.wav exists, take-2.wav is
        // tried, then take-3.wav. An error while asking counts as "does not exist" and ends the
        // search.
        for (int n = 2; std::filesystem::exists(target, error); ++n)
            target = folder / (take.stem().string() + "-" + std::to_string(n) + take.extension().string());
        if (const auto written = platform::writeFileAtomically(target, *bytes); written) {
            // Forgotten only after the copy has been written, so a failed attempt leaves the
            // recording waiting.
            unsavedRecording_.reset();
            return target;
        } else {
            VLLog("Error: cannot keep the recording that was not saved in " + folder.string() + ": " +
                  written.error().localizedDescription());
        }
    }
    return std::nullopt;
}

void ParentController::showProblem(const std::string& title, const std::string& message) {
    auto alert = UIAlertController::alertController(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::withTitle("OK", UIAlertActionStyle::defaultStyle));
    presentWhenFree(alert);
}

// While something else is presented it calls itself again after a pause until the screen is free.
// The waiting block owns the controller but not this screen, so both can go if the screen closes.
// Controllers waiting together each poll by themselves, with no fixed order.
void ParentController::presentWhenFree(std::shared_ptr<UIViewController> controller) {
    if (!controller) return;
    if (presentedViewController()) {
        std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
        DispatchQueue::main()->asyncAfter(kPresentationWaitSeconds, [weak, controller] {
            if (auto self = weak.lock()) self->presentWhenFree(controller);
        });
        return;
    }
    present(controller, false);
}
