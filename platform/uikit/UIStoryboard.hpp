#pragma once

#include "platform/uikit/UIViewController.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// How a storyboard segue shows its destination: as a pop-over next to an anchor view of the
// source, modally over the window, or full screen.
enum class UIStoryboardSegueKind { popover, modal, fullScreen };

// A named set of scenes registered in code: each scene makes one controller class and, when
// its view is first needed, builds the view tree, connects the controller's outlets (weak
// references) and actions, all before `viewDidLoad`; segues lead from a scene to a scene of
// this or another storyboard. One scene may be the initial one. Main thread.
class UIStoryboard : public std::enable_shared_from_this<UIStoryboard> {
public:
    // Builds a scene's view tree into its controller (outlets and actions included).
    template <class Controller>
    using ViewBuilder = std::function<void(Controller&)>;

    // A segue of a scene. `anchor` gives the pop-over's source view on the source controller
    // (none: the window's centre).
    struct Segue {
        std::string identifier;
        std::string sourceScene;
        std::string destinationStoryboard; // empty: this storyboard
        std::string destinationScene;
        UIStoryboardSegueKind kind = UIStoryboardSegueKind::modal;
        std::function<std::shared_ptr<UIView>(UIViewController& source)> anchor;
    };

    // Registers (or replaces) the storyboard of a name and returns it for its scenes.
    static std::shared_ptr<UIStoryboard> registerStoryboard(const std::string& name);
    // The storyboard of a name, or null (logged) when none is registered.
    static std::shared_ptr<UIStoryboard> named(const std::string& name);
    // Whether a storyboard of that name is registered.
    static bool isRegistered(const std::string& name);

    const std::string& name() const noexcept { return name_; }

    // Adds a scene that makes a `Controller` (made with `UIViewController::create`) whose view
    // `build` makes; `initial` makes it the storyboard's initial scene.
    template <class Controller>
    void addScene(const std::string& identifier, ViewBuilder<Controller> build, bool initial = false);
    void addSegue(Segue segue);

    // A new controller of the initial scene, or null (logged) when there is none.
    std::shared_ptr<UIViewController> instantiateInitialViewController();
    // A new controller of the scene, or null (logged) when the storyboard has no such scene.
    std::shared_ptr<UIViewController> instantiateViewController(const std::string& identifier);
    // The same, taken as a `T`; null (logged) when the scene makes another class.
    template <class T>
    std::shared_ptr<T> instantiateViewController(const std::string& identifier);
    template <class T>
    std::shared_ptr<T> instantiateInitialViewController();

    // The segue of a scene with an identifier, or null.
    const Segue* segue(const std::string& sourceScene, const std::string& identifier) const;
    bool hasScene(const std::string& identifier) const;

private:
    struct Scene {
        std::string identifier;
        std::function<std::shared_ptr<UIViewController>()> make;
        std::function<void(UIViewController&)> build;
    };

    explicit UIStoryboard(std::string name) : name_(std::move(name)) {}
    void addScene(Scene scene, bool initial);
    std::shared_ptr<UIViewController> instantiate(const Scene& scene);
    template <class T>
    std::shared_ptr<T> taken(std::shared_ptr<UIViewController> controller, const std::string& identifier);
    static void classMismatch(const std::string& storyboard, const std::string& identifier);

    std::string name_;
    std::vector<Scene> scenes_;
    std::string initial_;
    std::vector<Segue> segues_;
};

template <class Controller>
void UIStoryboard::addScene(const std::string& identifier, ViewBuilder<Controller> build, bool initial) {
    Scene scene;
    scene.identifier = identifier;
    scene.make = [] { return std::static_pointer_cast<UIViewController>(UIViewController::create<Controller>()); };
    scene.build = [build = std::move(build)](UIViewController& controller) {
        if (build) build(static_cast<Controller&>(controller));
    };
    addScene(std::move(scene), initial);
}

template <class T>
std::shared_ptr<T> UIStoryboard::taken(std::shared_ptr<UIViewController> controller, const std::string& identifier) {
    if (!controller) return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(controller);
    if (!typed) classMismatch(name_, identifier);
    return typed;
}

template <class T>
std::shared_ptr<T> UIStoryboard::instantiateViewController(const std::string& identifier) {
    return taken<T>(instantiateViewController(identifier), identifier);
}

template <class T>
std::shared_ptr<T> UIStoryboard::instantiateInitialViewController() {
    return taken<T>(instantiateInitialViewController(), initial_);
}
