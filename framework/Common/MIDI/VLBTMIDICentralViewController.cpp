/*
 * Puts a Done button on the pairing screen and passes its tap to the presenting controller while
 * that still exists.
 */
#include "framework/Common/MIDI/VLBTMIDICentralViewController.hpp"

#include "platform/uikit/UIBarButtonItem.hpp"

void VLBTMIDICentralViewController::viewDidLayoutSubviews() {
    CABTMIDICentralViewController::viewDidLayoutSubviews();
    // shared_from_this requires that a shared_ptr already owns the screen.
    auto self = std::static_pointer_cast<VLBTMIDICentralViewController>(shared_from_this());
    navigationItem().setRightBarButtonItem(
        UIBarButtonItem::systemItem(UIBarButtonItem::SystemItem::done, self, &VLBTMIDICentralViewController::doneAction));
}

void VLBTMIDICentralViewController::doneAction() {
    if (auto presenter = uiViewController_.lock()) presenter->dismiss(true);
}
