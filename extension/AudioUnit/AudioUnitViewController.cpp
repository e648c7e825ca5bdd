/*
 * Joins two events that can come in either order, the making of the audio unit and the loading of
 * the editor's view. Each path fetches the root screen through `parentController` and gives it the
 * unit's conductor once both are there. The screen is cached only weakly, so the view controller
 * tree has to take ownership of it when the view loads.
 */
#include "extension/AudioUnit/AudioUnitViewController.hpp"

#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"

#include "platform/uikit/UIStoryboard.hpp"

#include <cstdio>
#include <string>

namespace {

constexpr unsigned kStretches = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

void deboog(const char* message) {
    std::printf("deboog: %s\n", message);
    std::fflush(stdout);
}

// The unit's engine owner when it is the instrument's unit, else none.
std::shared_ptr<Conductor> conductorOf(const std::shared_ptr<AUAudioUnit>& unit) {
    // The unit is stored by its base type, so the cast recovers the class that has a conductor.
    const auto kestro = std::dynamic_pointer_cast<Kestro_AudioUnit>(unit);
    return kestro ? kestro->conductor() : nullptr;
}

} // namespace

std::expected<std::shared_ptr<AUAudioUnit>, Error> AudioUnitViewController::createAudioUnit(
    const AudioComponentDescription& description) {
    deboog("createAudioUnit with from AUVC");
    auto made = Kestro_AudioUnit::create(description, 0);
    // Returning before the assignment leaves an earlier unit in place.
    if (!made) return std::unexpected(made.error());
    audioUnit = *made;
    if (auto screen = parentController()) {
        // The screen receives the conductor first, since the next call passes it on to the panels.
        screen->setConductor((*made)->conductor());
        screen->passConductorToPanels();
    }
    return audioUnit;
}

std::shared_ptr<ParentController> AudioUnitViewController::parentController() {
    if (auto cached = parentControllerCache_.lock()) return cached;
    // Runs before the lookup by name that follows.
    registerStoryboards();
    const auto board = UIStoryboard::named("Parent");
    auto screen = board ? board->instantiateViewController<ParentController>("ParentController") : nullptr;
    if (!screen) return nullptr;
    screen->deliverable = Deliverable::plugIn;
    parentControllerCache_ = screen;
    return screen;
}

void AudioUnitViewController::loadView() {
    // The editor's interface: one container filling the view, stretching with it.
    UIViewController::loadView();
    auto container = UIView::create(view()->bounds());
    container->setAutoresizingMask(kStretches);
    view()->addSubview(container);
    containerView = container;
}

void AudioUnitViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    deboog("AU VC didLoad");
    // This local keeps a newly made screen alive until it is added as a child.
    auto screen = parentController();
    auto container = containerView.lock();
    if (!screen || !container) return;
    addChild(screen);
    container->addSubview(screen->view());
    screen->view()->setFrame(container->bounds());
    screen->view()->setAutoresizingMask(kStretches);
    screen->didMoveToParent(this);
    // Covers a unit made before the view loaded.
    if (audioUnit) {
        screen->setConductor(conductorOf(audioUnit));
        screen->passConductorToPanels();
    }
}
