/*
 * Keeps storyboards in one process-wide table by name and turns their registered scenes into
 * controllers. Scenes and segues sit in vectors searched from the front, and adding one whose key
 * is already there replaces the old entry in place. Both ways of making a controller end in
 * `instantiate`, which ties it to its storyboard and scene so that `performSegue` can later look
 * up its segues.
 */
#include "platform/uikit/UIStoryboard.hpp"

#include <map>

namespace {

// Built on the first call, so a registration made during static initialisation still finds the map
// constructed.
std::map<std::string, std::shared_ptr<UIStoryboard>>& registry() {
    static std::map<std::string, std::shared_ptr<UIStoryboard>> storyboards;
    return storyboards;
}

} // namespace

std::shared_ptr<UIStoryboard> UIStoryboard::registerStoryboard(const std::string& name) {
    platform::uikitRequireMainThread("UIStoryboard::registerStoryboard");
    // The constructor is private, so `make_shared` cannot reach it; shared ownership is still
    // required because `instantiate` calls `shared_from_this`.
    auto storyboard = std::shared_ptr<UIStoryboard>(new UIStoryboard(name));
    registry()[name] = storyboard;
    return storyboard;
}

std::shared_ptr<UIStoryboard> UIStoryboard::named(const std::string& name) {
    platform::uikitRequireMainThread("UIStoryboard::named");
    const auto found = registry().find(name);
    if (found == registry().end()) {
        platform::uikitError("storyboard: no storyboard named \"" + name + "\"");
        return nullptr;
    }
    return found->second;
}

bool UIStoryboard::isRegistered(const std::string& name) {
    return registry().contains(name);
}

void UIStoryboard::addScene(Scene scene, bool initial) {
    // Read before `scene` is moved from below. A later initial scene takes over from an earlier
    // one; replacing the initial scene with `initial` false leaves it initial.
    if (initial) initial_ = scene.identifier;
    for (auto& existing : scenes_) {
        if (existing.identifier == scene.identifier) {
            existing = std::move(scene);
            return;
        }
    }
    scenes_.push_back(std::move(scene));
}

void UIStoryboard::addSegue(Segue segue) {
    for (auto& existing : segues_) {
        // The source scene is part of the key, so two scenes may each have a segue with the same
        // identifier.
        if (existing.sourceScene == segue.sourceScene && existing.identifier == segue.identifier) {
            existing = std::move(segue);
            return;
        }
    }
    segues_.push_back(std::move(segue));
}

bool UIStoryboard::hasScene(const std::string& identifier) const {
    for (const auto& scene : scenes_)
        if (scene.identifier == identifier) return true;
    return false;
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController() {
    if (initial_.empty()) {
        platform::uikitError("storyboard \"" + name_ + "\": no initial scene");
        return nullptr;
    }
    return instantiateViewController(initial_);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewController(const std::string& identifier) {
    platform::uikitRequireMainThread("UIStoryboard::instantiateViewController");
    for (const auto& scene : scenes_)
        if (scene.identifier == identifier) return instantiate(scene);
    platform::uikitError("storyboard \"" + name_ + "\": no scene \"" + identifier + "\"");
    return nullptr;
}

std::shared_ptr<UIViewController> UIStoryboard::instantiate(const Scene& scene) {
    auto controller = scene.make();
    if (!controller) return nullptr;
    controller->storyboard_ = shared_from_this();
    controller->sceneIdentifier_ = scene.identifier;
    // The builder is handed over here, not run.
    controller->sceneBuilder_ = scene.build;
    return controller;
}

// The pointer leads into `segues_`, so a later `addSegue` can invalidate it.
const UIStoryboard::Segue* UIStoryboard::segue(const std::string& sourceScene, const std::string& identifier) const {
    for (const auto& segue : segues_)
        if (segue.sourceScene == sourceScene && segue.identifier == identifier) return &segue;
    return nullptr;
}

void UIStoryboard::classMismatch(const std::string& storyboard, const std::string& identifier) {
    platform::uikitError("storyboard \"" + storyboard + "\": scene \"" + identifier +
                         "\" makes another class than the one asked for");
}
