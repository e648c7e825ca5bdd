#pragma once

#include "framework/Common/MIDI/VLBTMIDICentralViewController.hpp"
#include "platform/uikit/UIButton.hpp"

#include <memory>

// A button that opens the Bluetooth MIDI pairing screen in a pop-over when a touch on it
// ends: pointing at the button from its superview, or centred without an arrow on the
// view given to `centerPopupIn`. The view it anchors on must be a controller's root
// view; otherwise nothing is shown. Main thread.
class VLBluetoothMIDIButton : public UIButton {
public:
    // The view the pop-over is centred on; held weakly, as it usually holds the button.
    std::shared_ptr<UIView> realSuperView() const { return realSuperView_.lock(); }
    void centerPopupIn(const std::shared_ptr<UIView>& view) { realSuperView_ = view; }

    // The button's own handling, then the pop-over.
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

    // The pairing screen shown last, if still there.
    std::shared_ptr<VLBTMIDICentralViewController> presentedScreen() const { return presented_.lock(); }

private:
    void presentPairing();

    std::weak_ptr<UIView> realSuperView_;
    std::weak_ptr<VLBTMIDICentralViewController> presented_;
};
