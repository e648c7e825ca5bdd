#pragma once

#include "extension/AudioUnit/Kestro_AudioUnit.hpp"

#include "platform/audiounit/AudioComponentDescription.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <expected>
#include <memory>

class ParentController;

// The plug-in's principal class: its unit factory and the controller of its editor's view. It
// makes the instrument's unit and embeds the root screen of the "Parent" storyboard full size
// in its container view, handing the screen the unit's engine owner whichever of the unit and
// the view is ready second. Main thread.
class AudioUnitViewController : public UIViewController {
public:
    // The unit this controller made; owned, kept for the controller's life.
    std::shared_ptr<AUAudioUnit> audioUnit;
    // The view that holds the root screen; connected when the view loads.
    std::weak_ptr<UIView> containerView;

    // Makes the unit with `description` and no instantiation options, keeps it and hands its
    // engine owner to the root screen; the unit's construction error otherwise, with nothing
    // changed.
    std::expected<std::shared_ptr<AUAudioUnit>, Error> createAudioUnit(const AudioComponentDescription& description);
    // The root screen, made from the "Parent" storyboard when the cache holds none.
    std::shared_ptr<ParentController> parentController();

    void loadView() override;
    void viewDidLoad() override;

private:
    // Does not own the screen: until it is embedded whoever else holds it keeps it alive, so
    // a screen made at the unit's creation before the view loads goes at once and the view's
    // loading makes the one it embeds, handing it the engine owner there.
    std::weak_ptr<ParentController> parentControllerCache_;
};
