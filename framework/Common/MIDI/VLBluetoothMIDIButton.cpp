/*
 * Turns the end of a touch into a pop-over holding the pairing screen inside a navigation
 * controller. The presenter is found through the responder chain from the anchor view, and the
 * screen gets it back so that its Done button can dismiss the pop-over.
 */
#include "framework/Common/MIDI/VLBluetoothMIDIButton.hpp"

#include "platform/uikit/UINavigationController.hpp"

void VLBluetoothMIDIButton::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    UIButton::touchesEnded(touches, event);
    presentPairing();
}

void VLBluetoothMIDIButton::presentPairing() {
    const auto centred = realSuperView_.lock();
    const auto anchor = centred ? centred : superview();
    // A button in no view has nowhere to show the screen.
    if (!anchor) return;
    auto presenting = dynamic_cast<UIViewController*>(anchor->nextResponder());
    if (!presenting) return;

    auto screen = UIViewController::create<VLBTMIDICentralViewController>();
    auto navigation = UIViewController::create<UINavigationController>(screen);
    navigation->setModalPresentationStyle(UIModalPresentationStyle::popover);
    UIPopoverPresentationController& popover = navigation->popoverPresentationController();
    if (centred) {
        const CGRect b = anchor->bounds();
        popover.permittedArrowDirections = 0;
        // An empty rectangle at the middle of the view: bounds of 320 by 480 at the origin give
        // the point (160, 240).
        popover.sourceRect = CGRect(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2, 0, 0);
    } else {
        popover.permittedArrowDirections = UIPopoverArrowDirectionAny;
        popover.sourceRect = frame();
    }
    auto presenter = presenting->shared_from_this();
    popover.sourceView = presenter->view();
    presenter->present(navigation, true);
    // Until this is set, doneAction has no presenter to ask and does nothing.
    screen->setUIViewController(presenter);
    presented_ = screen;
}
