/*
 * Builds and keeps current a small settings page for a Link session: a switch, a count of peers
 * and a line of explanation. The session holds the real state; refresh copies it into the views
 * after a switch change, at each appearance and on a repeating timer while the page is showing.
 * loadView builds the views that refresh fills in, and the timer lives from viewWillAppear to
 * viewDidDisappear.
 */
#include "app/TempoSession/LinkSettingsViewController.hpp"

#include "app/controls/ToggleSwitch.hpp"

#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UILabel.hpp"

namespace {

const UIColor kText(0.85, 0.85, 0.85, 1);

std::shared_ptr<UILabel> makeLabel(const std::shared_ptr<UIView>& parent, CGRect frame, const std::string& text,
                                   CGFloat size) {
    auto label = UIView::create<UILabel>(frame);
    label->setText(text);
    label->setTextColor(kText);
    label->setFont(UIFont::systemFont(size));
    parent->addSubview(label);
    return label;
}

} // namespace

std::shared_ptr<LinkSettingsViewController> LinkSettingsViewController::create(
    std::shared_ptr<platform::LinkSession> session) {
    // No controller is made without a session, which is why the other methods use session_ without
    // checking it.
    if (!session) return nullptr;
    auto controller = UIViewController::create<LinkSettingsViewController>();
    controller->session_ = std::move(session);
    controller->setTitle("Link");
    return controller;
}

std::function<std::shared_ptr<UIViewController>(std::shared_ptr<platform::LinkSession>)> LinkSettingsViewController::maker() {
    return [](std::shared_ptr<platform::LinkSession> session) -> std::shared_ptr<UIViewController> {
        return create(std::move(session));
    };
}

// The count is ignored while the session is off. When it is on, 0 gives "Connected to 0 peers" and
// 1 gives "Connected to 1 peer".
std::string LinkSettingsViewController::peersText(bool enabled, std::size_t peers) {
    if (!enabled) return "Not connected";
    return "Connected to " + std::to_string(peers) + (peers == 1 ? " peer" : " peers");
}

void LinkSettingsViewController::loadView() {
    auto root = UIView::create(CGRect(0, 0, 320, 400));
    root->setBackgroundColor(UIColor(34 / 255.0, 34 / 255.0, 34 / 255.0, 1));
    setView(root);
    makeLabel(root, CGRect(16, 20, 180, 40), "Link", 17);
    // The right edge is 212 + 92 = 304, the same as the labels' 16 + 288, which leaves a margin of
    // 16 on both sides of the 320 wide view.
    auto toggle = UIView::create<ToggleSwitch>(CGRect(212, 20, 92, 40));
    root->addSubview(toggle);
    enableSwitch_ = toggle;
    peersLabel_ = makeLabel(root, CGRect(16, 72, 288, 30), "", 14);
    // Zero lines means no limit in UIKit's convention, so the sentence can wrap within its 60 high
    // frame.
    makeLabel(root, CGRect(16, 112, 288, 60), "Plays in time with other programs on the same network.", 12)
        ->setNumberOfLines(0);
    // The callback is kept by a view that the controller itself holds; a strong reference here
    // would form a cycle and neither would be freed.
    std::weak_ptr<LinkSettingsViewController> weak =
        std::static_pointer_cast<LinkSettingsViewController>(shared_from_this());
    toggle->setCallback([weak](double on) {
        auto self = weak.lock();
        if (!self) return;
        self->session_->setEnabled(on > 0);
        // Reads the state back from the session, so the switch and the peer text show what the
        // session reports rather than what was asked for.
        self->refresh();
    });
}

void LinkSettingsViewController::refresh() {
    const bool enabled = session_->isEnabled();
    // Each view is looked up and checked separately, so a refresh without one of them skips just
    // that part.
    if (auto toggle = enableSwitch()) {
        toggle->setIsOn(enabled);
        toggle->setNeedsDisplay();
    }
    if (auto label = peersLabel()) label->setText(peersText(enabled, session_->numPeers()));
}

void LinkSettingsViewController::viewWillAppear(bool) {
    // Fills the page before it is seen, instead of leaving the peer label empty until the timer
    // first fires.
    refresh();
    // A second appearance without a disappearance between them would otherwise leave two timers
    // running.
    if (refreshTimer_) refreshTimer_->invalidate();
    std::weak_ptr<LinkSettingsViewController> weak =
        std::static_pointer_cast<LinkSettingsViewController>(shared_from_this());
    // The timer holds the controller weakly and ends itself once the controller is gone, which
    // covers a page released without viewDidDisappear.
    refreshTimer_ = Timer::scheduledTimer(kPeerRefreshSeconds, true, [weak](Timer& timer) {
        if (auto self = weak.lock()) self->refresh();
        else timer.invalidate();
    });
}

void LinkSettingsViewController::viewDidDisappear(bool) {
    if (refreshTimer_) refreshTimer_->invalidate();
    refreshTimer_.reset();
}
