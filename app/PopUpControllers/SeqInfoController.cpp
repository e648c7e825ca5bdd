/*
 * Shows a walking fox until a transport-started notification arrives, then swaps in the running
 * fox with a new heading and dismisses itself. viewDidLoad starts both animations, the second on a
 * hidden image, and registers the observer whose token the destructor hands back. The notification
 * handler touches no view itself: it posts one block for the swap and a delayed one for the
 * closing, both to the main queue.
 */
#include "app/PopUpControllers/SeqInfoController.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"

SeqInfoController::~SeqInfoController() {
    // A token of 0 means that viewDidLoad never ran, so there is no observer to remove.
    if (transportToken_) LocalNotificationCenter::shared().center()->removeObserver(transportToken_);
}

void SeqInfoController::loadView() {
    auto root = UIView::create(CGRect(CGPoint(), kDefaultViewSize));
    auto more = popupkit::addModalBody(*root, CGSize(500, 360));
    moreView_ = more;
    auto heading = popupkit::addLabel(*more, CGRect(20, 20, 460, 40), "PRESS PLAY IN YOUR HOST", 24);
    heading->setTextAlignment(NSTextAlignment::center);
    headingTitle_ = heading;
    walkImage_ = popupkit::add<UIImageView>(*more, CGRect(150, 90, 200, 132));
    // Lies exactly over the walking image, so the later swap needs no layout.
    auto run = popupkit::add<UIImageView>(*more, CGRect(150, 90, 200, 132));
    run->setHidden(true);
    runImage_ = run;
    popupkit::addButton<UIButton>(*more, CGRect(180, 280, 140, 44), "Close", [weak = popupkit::weakOf(*this)] {
        if (auto self = weak.lock()) self->closePressed();
    });
    popupkit::keepCentred(*root);
    setView(root);
}

void SeqInfoController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto more = moreView()) popupkit::frameView(*more, UIColor::black(), 3, 10);
    if (auto walk = walkImage()) popupkit::showAnimation(*walk, popupkit::animation("foxWalk_", popupkit::frameNumbers(12), 1.1));
    if (auto run = runImage()) popupkit::showAnimation(*run, popupkit::animation("foxRun_", popupkit::frameNumbers(8), 0.4));
    // The notification centre outlives this pop-up, so its handler holds a weak reference; a
    // strong one would keep the destructor, and with it the removal, from ever running.
    transportToken_ = LocalNotificationCenter::shared().center()->addObserver(
        NotificationName::transportStarted, [weak = popupkit::weakOf(*this)](const Notification& n) {
            if (auto self = weak.lock()) self->receivedTransportNotif(n);
        });
}

void SeqInfoController::closePressed() { dismiss(true); }

void SeqInfoController::receivedTransportNotif(const Notification&) {
    // Taken once and copied into both blocks, so neither keeps the controller alive if the player
    // closes it first.
    const auto weak = popupkit::weakOf(*this);
    DispatchQueue::main()->async([weak] {
        const auto self = weak.lock();
        if (!self) return;
        if (auto walk = self->walkImage()) walk->setHidden(true);
        if (auto run = self->runImage()) run->setHidden(false);
        if (auto heading = self->headingTitle()) heading->setText("GREAT JOB!");
    });
    // The delay counts from the notification's arrival, not from the moment the views have
    // changed.
    DispatchQueue::main()->asyncAfter(kCloseDelaySeconds, [weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    });
}
