/*
 * Builds a modal panel with an animated picture and two buttons, and decides what the video button
 * does. `loadView` creates the views and keeps weak references to the picture and the panel, which
 * `viewDidLoad` then frames and animates. `watchVideo` ends in one of three ways: the plug-in's
 * alert, the missing-address alert, or the page handed to the opener and the screen closed.
 */
#include "app/PopUpControllers/InfoController.hpp"

#include "app/PopUpControllers/AboutLinks.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/Shell/URLOpener.hpp"

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"

void InfoController::loadView() {
    auto root = UIView::create(CGRect(CGPoint(), kDefaultViewSize));
    // The frames below are centred by hand in this width of 500: the label has 30 + 440 + 30, the
    // buttons 130 + 240 + 130.
    auto more = popupkit::addModalBody(*root, CGSize(500, 400));
    moreView_ = more;
    runImage_ = popupkit::add<UIImageView>(*more, CGRect(150, 30, 200, 132));
    popupkit::addLabel(*more, CGRect(30, 180, 440, 60), "Learn every corner of the synth in the videos.", 18)
        ->setTextAlignment(NSTextAlignment::center);
    const auto tapped = [weak = popupkit::weakOf(*this)](void (InfoController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    popupkit::addButton<UIButton>(*more, CGRect(130, 260, 240, 44), "Watch Videos", tapped(&InfoController::watchVideo));
    popupkit::addButton<UIButton>(*more, CGRect(130, 320, 240, 44), "Close", tapped(&InfoController::closePressed));
    popupkit::keepCentred(*root);
    setView(root);
}

void InfoController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto more = moreView()) popupkit::frameView(*more, UIColor(0, 0, 0, 1), 3, 16);
    if (auto run = runImage()) popupkit::showAnimation(*run, popupkit::animation("foxWalk_", popupkit::frameNumbers(12), 1.1));
}

void InfoController::closePressed() { dismiss(true); }

void InfoController::watchVideo() {
    if (deliverable == Deliverable::plugIn) return showStandaloneVideoAlert();
    const auto& page = AboutLinks::current().productVideoPage;
    // Without an address the screen stays, under an alert that says so.
    if (!isOpenableWebPage(page)) return showMissingAddress(*this, kNoLinkAddress);
    if (const auto opener = linkOpener()) opener->open(page);
    // Reached even when no opener is set, so the screen closes either way.
    dismiss(true);
}

void InfoController::showStandaloneVideoAlert() {
    popupkit::presentAlert(*this, "AUv3 Mode", "Please open this app in standalone mode to watch videos. Thank you :)",
                           {{"Okay", popupkit::AlertAction::Style::standard, [weak = popupkit::weakOf(*this)] {
                                 // Confirming the alert is meant for the screen as well: the
                                 // callback calls `dismiss` on the controller that presented it.
                                 if (auto self = weak.lock()) self->dismiss(true);
                             }}});
}
