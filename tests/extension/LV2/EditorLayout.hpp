#pragma once

#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/TopNavButton.hpp"
#include "app/panels/MainController.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UIWindow.hpp"

// Where the editor's controls are: the plug-in's root screen laid out headlessly at the design
// size, which the editor's window shows at its own size (window coordinates are its pixels).
struct EditorPoints {
    CGPoint volumeKnob;
    CGPoint effectsButton;

    static EditorPoints laidOut() {
        registerStoryboards();
        auto window = UIWindow::headless(CGRect(0, 0, 1024, 768));
        auto screen = UIStoryboard::named("Parent")->instantiateViewController<ParentController>("ParentController");
        screen->deliverable = Deliverable::plugIn;
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->view());
        window->layoutIfNeeded();
        return {centre(*screen->mainController()->mainVolumeKnob.lock()), centre(*screen->fxButton.lock())};
    }

private:
    static CGPoint centre(const UIView& view) {
        const CGRect frame = view.convert(view.bounds(), nullptr);
        return {frame.midX(), frame.midY()};
    }
};
