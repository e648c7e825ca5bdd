/*
 * Ties scene names to controller classes so that the storyboards can create screens by name. Most
 * scenes come from a controller class alone; the MIDI tips screen has no class of its own, so a
 * builder function fills a plain UIViewController with its texts and close button. The segues
 * refer to scenes by string, so a scene renamed in its addScene call must be renamed in the segues
 * too.
 */
#include "app/PopUpControllers/AboutController.hpp"
#include "app/PopUpControllers/AboutMeController.hpp"
#include "app/PopUpControllers/AppleSignInController.hpp"
#include "app/PopUpControllers/InfoController.hpp"
#include "app/PopUpControllers/PopUpKeySettingsController.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/PopUpControllers/PopUpScenes.hpp"
#include "app/PopUpControllers/PopUpMIDIController.hpp"
#include "app/PopUpControllers/PopUpMODController.hpp"
#include "app/PopUpControllers/SeqFreeRunningPopUp.hpp"
#include "app/PopUpControllers/SeqInfoController.hpp"
#include "app/PopUpControllers/TempoPopOverController.hpp"

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStoryboard.hpp"

namespace {

// The MIDI tips: a plain screen of text with a close button.
void buildMIDITips(UIViewController& screen) {
    auto& root = *screen.view();
    root.setBackgroundColor(UIColor::white(0.1));
    // The three frames share the centre line x = 320: 40 + 560 / 2 for the texts and 250 + 140 / 2
    // for the button. A new width needs a new x to stay centred.
    popupkit::addLabel(root, CGRect(40, 30, 560, 36), "MIDI TIPS", 26);
    popupkit::addTextBlock(root, CGRect(40, 80, 560, 200),
                           "Any class-compliant MIDI keyboard or controller plugged in shows up in the settings "
                           "pop-up's list of inputs; tap an input to open or close it. Choose Omni to hear every "
                           "channel, or one channel to play alongside other instruments. To learn a knob, touch its "
                           "MIDI hot spot and move a controller.",
                           17);
    // The button lives in the screen's own view tree, so a strong pointer in its callback would
    // form a cycle and keep the screen alive after it closes.
    popupkit::addButton<UIButton>(root, CGRect(250, 300, 140, 44), "Close", [weak = popupkit::weakOf(screen)] {
        if (auto self = weak.lock()) self->dismiss(true);
    });
}

} // namespace

// The pop-ups and the about area: the storyboard "PopUps" (the pop-overs the root screen and
// the panels open, the sequencer pop-ups, the information and MIDI tips screens) and "About"
// (the about and artist screens).
void registerPopUpStoryboards() {
    auto popUps = UIStoryboard::registerStoryboard("PopUps");
    popUps->addScene<TempoPopOverController>("TempoPopOverController", {});
    popUps->addScene<PopUpMIDIController>("PopUpMIDIController", {});
    popUps->addScene<PopUpKeySettingsController>("PopUpKeySettingsController", {});
    popUps->addScene<PopUpMODController>("PopUpMODController", {});
    popUps->addScene<SeqInfoController>("SeqInfoController", {});
    popUps->addScene<SeqFreeRunningPopUp>("SeqFreeRunningPopUp", {});
    popUps->addScene<InfoController>("InfoController", {});
    popUps->addScene<AppleSignInController>("AppleSignInController", {});
    popUps->addScene<UIViewController>("MIDITips", buildMIDITips);
    popUps->addSegue({"SegueToMIDITips", "PopUpMIDIController", "", "MIDITips", UIStoryboardSegueKind::modal, {}});

    auto about = UIStoryboard::registerStoryboard("About");
    about->addScene<AboutController>("AboutController", {});
    about->addScene<AboutMeController>("AboutMeController", {});
    // The target is registered above under "PopUps", so this segue names that storyboard as well
    // as the scene.
    about->addSegue({"SegueToStop", "AboutController", "PopUps", "SeqFreeRunningPopUp", UIStoryboardSegueKind::modal, {}});
}
