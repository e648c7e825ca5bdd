#pragma once

#include "platform/corevelora/CABTMIDICentralViewController.hpp"

#include <memory>

// The Bluetooth MIDI pairing screen with a Done button that closes it. Main thread.
class VLBTMIDICentralViewController : public CABTMIDICentralViewController {
public:
    // The controller that presented the screen, asked to dismiss it; held weakly, as it
    // holds the screen while presenting it.
    std::shared_ptr<UIViewController> uiViewController() const { return uiViewController_.lock(); }
    void setUIViewController(const std::shared_ptr<UIViewController>& controller) { uiViewController_ = controller; }

    // After each layout: a new Done button on the right of the navigation item.
    void viewDidLayoutSubviews() override;
    // Asks the presenting controller to dismiss what it presents; nothing without one.
    void doneAction();

private:
    std::weak_ptr<UIViewController> uiViewController_;
};
