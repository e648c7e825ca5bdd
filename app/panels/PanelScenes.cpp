/*
 * Registers one storyboard for each panel, with the controller class that its named scene creates.
 * The sequencer's storyboard also holds the locked notice and the popover segue that leads to it.
 */
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/FXController.hpp"
#include "app/panels/LFOController.hpp"
#include "app/panels/LockedNoticeController.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/MoreController.hpp"
#include "app/panels/PCMController.hpp"
#include "app/panels/SeqController.hpp"

#include "platform/uikit/UIStoryboard.hpp"

// The sound panels' storyboards. Each panel lays its view out itself, so the scenes need no
// view builders.
void registerPanelStoryboards() {
    UIStoryboard::registerStoryboard("MainPanel")->addScene<MainController>("MainController", {}, true);
    UIStoryboard::registerStoryboard("FXPanel")->addScene<FXController>("FXController", {}, true);
    UIStoryboard::registerStoryboard("MorePanel")->addScene<MoreController>("MoreController", {}, true);
    UIStoryboard::registerStoryboard("LFODestination")->addScene<LFOController>("LFODestination", {}, true);
    UIStoryboard::registerStoryboard("PCMPanel")->addScene<PCMController>("PCMController", {}, true);

    auto seq = UIStoryboard::registerStoryboard("SeqPanel");
    seq->addScene<SeqController>("SeqController", {}, true);
    seq->addScene<LockedNoticeController>("LockedNotice", {});
    // The segue finds its ends by name, so these strings have to match the scene names added
    // above.
    seq->addSegue({.identifier = "SegueToLocked",
                   .sourceScene = "SeqController",
                   .destinationStoryboard = {},
                   .destinationScene = "LockedNotice",
                   .kind = UIStoryboardSegueKind::popover,
                   .anchor = [](UIViewController& source) -> std::shared_ptr<UIView> {
                       // The cast is unchecked and holds because the source scene is registered
                       // with SeqController. The anchor is null once the toggle is gone.
                       auto& panel = static_cast<SeqController&>(source);
                       return panel.lockSequenceToggle.lock();
                   }});
}
