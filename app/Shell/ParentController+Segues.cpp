/*
 * Fills in each popover just before its segue shows it. The segue's identifier selects the block,
 * the destination is cast to the type expected there, and the controller receives this screen as
 * its delegate along with the current values from the settings, keyboard or conductor. A
 * destination of another type is left as it is. Popovers anchored to a button or label share one
 * helper for size, colour and anchor.
 */
#include "app/Shell/ParentController.hpp"

#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/TempoLabel.hpp"

#include "platform/uikit/UIStoryboardSegue.hpp"

namespace {

// The anchor's bounds are used, not its frame, because the rectangle is read in the anchor's own
// coordinates. Without an anchor only the size and colour are set.
void setPopover(UIViewController& destination, CGSize size, const std::shared_ptr<UIView>& anchor) {
    destination.setPreferredContentSize(size);
    auto& popover = destination.popoverPresentationController();
    popover.backgroundColor = ParentController::settingsGrey();
    if (anchor) {
        popover.sourceView = anchor;
        popover.sourceRect = anchor->bounds();
    }
}

} // namespace

void ParentController::prepare(UIStoryboardSegue& segue, UIResponder*) {
    const std::string& identifier = segue.identifier();
    const auto& destination = segue.destination();
    auto self = std::static_pointer_cast<ParentController>(shared_from_this());
    // prepareSave does the whole set-up for this segue. When it refuses the destination, nothing
    // more is done.
    if (identifier == "SegueToSave" && !prepareSave(*destination)) return;
    if (identifier == "SegueToTempo") {
        if (auto tempo = std::dynamic_pointer_cast<TempoPopOverController>(destination)) {
            tempo->delegate = self;
            tempo->loadTempoWithPreset = appSettings()->loadTempoWithPreset;
            // The tempo is 0 when there is no conductor.
            tempo->tempo = currentTempo();
            setPopover(*tempo, CGSize{460, 190}, tempoLabel.lock());
        }
    }
    if (identifier == "SegueToKeySettingsPopOver") {
        if (auto keys = std::dynamic_pointer_cast<PopUpKeySettingsController>(destination)) {
            keys->delegate = self;
            // Without a keyboard the popover keeps its own starting values but is still sized and
            // anchored.
            if (auto keyboard = keyboardView()) {
                keys->octaveRange = keyboard->octaveCount();
                keys->labelMode = keyboard->labelMode();
                keys->darkMode = keyboard->darkMode();
                keys->velocitySetting = keyboard->velocitySetting();
            }
            setPopover(*keys, CGSize{410, 466}, configureKeyboardButton.lock());
            // Too tall for the room above or below its button: it stands beside it, clear of
            // the top bar.
            keys->popoverPresentationController().permittedArrowDirections =
                UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight;
        }
    }
    if (identifier == "SegueToSettingsPopOver") {
        if (auto midi = std::dynamic_pointer_cast<PopUpMIDIController>(destination)) {
            midi->delegate = self;
            // The rest is read from the conductor, so without one the popover keeps its own values
            // and size.
            if (!conductor_) return;
            // Omni mode is passed as -1 in place of a channel number; otherwise the conductor's
            // channel goes through unchanged.
            midi->userChannelIn = conductor_->omniMode.load() ? -1 : conductor_->midiChannelIn.load();
            midi->backgroundAudioEnabled = conductor_->backgroundAudioEnabled;
            midi->velocityTaperSetting = nearestVelocityTaper(conductor_->velocityTaper());
            setPopover(*midi, CGSize{660, 330}, settingsButton.lock());
        }
    }
    if (identifier == "SegueToMod") {
        if (auto mod = std::dynamic_pointer_cast<PopUpMODController>(destination)) {
            mod->delegate = self;
            // The destination travels as the number of its enum value, with 0 when there is no
            // conductor.
            mod->modWheelDestination = conductor_ ? static_cast<int>(conductor_->modwheelDest.load()) : 0;
            mod->pitchBendUpperSemitones = conductor_ ? conductor_->pitchBendUpperSemitones : 2.0f;
            // The conductor's lower range is passed on with its sign turned: 2 becomes -2, which
            // matches the fallback of 2 up and 2 down.
            mod->pitchBendLowerSemitones = conductor_ ? -conductor_->pitchBendLowerSemitones : -2.0f;
            mod->setPreferredContentSize(CGSize{380, 320});
            // Centred on the screen without an arrow, in the body colour of the other settings.
            mod->popoverPresentationController().backgroundColor = ParentController::settingsGrey();
        }
    }
    if (identifier == "SegueToEmail") {
        if (auto signIn = std::dynamic_pointer_cast<AppleSignInController>(destination)) signIn->delegate = self;
    }
}
