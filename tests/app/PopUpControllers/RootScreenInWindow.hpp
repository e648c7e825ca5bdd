#pragma once

#include "PopUpTestKit.hpp"

#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"

#include "platform/uikit/UIStoryboard.hpp"

#include <memory>

namespace popup_test {

// The root screen of the "Parent" scene filling `window` and appearing in it, with a recording
// link opener; its first-run introduction is presented once the main queue has run.
inline std::shared_ptr<ParentController> showRootScreen(UIWindow& window) {
    registerStoryboards();
    auto root = UIStoryboard::named("Parent")->instantiateInitialViewController<ParentController>();
    if (!root) return nullptr;
    root->delayedSetUp = nullptr;
    root->urlOpener = std::make_shared<RecordingLinks>();
    root->view()->setFrame(window.bounds());
    window.addSubview(root->view());
    window.layoutIfNeeded();
    root->viewWillAppear(false);
    root->viewDidAppear(false);
    return root;
}

// Closes what the root screen presents and lets its engine stop listening to MIDI.
inline void closeRootScreen(std::shared_ptr<ParentController>& root) {
    if (!root) return;
    while (root->presentedViewController()) root->presentedViewController()->dismiss(false);
    if (root->conductor()) root->conductor()->midi->removeListener(*root);
    root.reset();
}

} // namespace popup_test
