/*
 * Shows the tempo session's settings in a popover and colours the Link button by whether Link is
 * enabled. The view itself comes from a maker function that has to be set first; until then a
 * press does nothing.
 */
#include "app/Shell/ParentController.hpp"

#include "platform/uikit/UIBarButtonItem.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UINavigationController.hpp"

namespace {

// One maker serves all screens. As a function-local static it is built on first use, so it can be
// set at any point during start-up.
ParentController::LinkSettingsMaker& linkSettingsMaker() {
    static ParentController::LinkSettingsMaker maker;
    return maker;
}

} // namespace

void ParentController::setLinkSettingsMaker(LinkSettingsMaker maker) { linkSettingsMaker() = std::move(maker); }

UIColor ParentController::linkButtonColor(bool enabled) {
    return enabled ? UIColor(82 / 255.0, 87 / 255.0, 75 / 255.0, 1) : UIColor(34 / 255.0, 34 / 255.0, 34 / 255.0, 1);
}

void ParentController::updateLinkButton() {
    // Without an engine owner, or before the tempo session exists, the button keeps its colour.
    if (!conductor_ || !conductor_->sequencerAU()) return;
    if (auto button = linkButton.lock()) button->setBackgroundColor(linkButtonColor(conductor_->sequencerAU()->isLinkEnabled()));
}

void ParentController::linkButtonPressedWithSender(UIControl& sender) {
    if (deliverable != Deliverable::standalone || !conductor_) return;
    const auto& engine = conductor_->sequencerAU();
    if (!engine || !engine->linkRef() || !linkSettingsMaker()) return;
    // The view shares the engine's ownership of its session: a rebuilt tempo session leaves
    // the open view's session alive until the view goes.
    auto settings = linkSettingsMaker()(std::shared_ptr<platform::LinkSession>(engine, engine->linkRef()));
    if (!settings) return;
    auto navigation = UIViewController::create<UINavigationController>(settings);
    settings->navigationItem().setRightBarButtonItem(UIBarButtonItem::systemItem(
        UIBarButtonItem::SystemItem::done, std::static_pointer_cast<ParentController>(shared_from_this()),
        &ParentController::dismissLinkSettings));
    settings->setPreferredContentSize(CGSize{320, 400});
    navigation->setModalPresentationStyle(UIModalPresentationStyle::popover);
    auto& popover = navigation->popoverPresentationController();
    // A popover needs an anchor: UIKit raises an exception on a pad when it is presented without
    // one.
    popover.sourceView = sender.shared_from_this();
    popover.sourceRect = sender.bounds();
    present(navigation, true);
}

void ParentController::dismissLinkSettings() {
    dismiss(true);
    // The user may have switched Link while the view was open, so the colour is read again here.
    if (deliverable == Deliverable::standalone) updateLinkButton();
}
