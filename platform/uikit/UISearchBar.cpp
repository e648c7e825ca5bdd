/*
 * Builds the text field and Cancel button at creation and forwards their control events to the
 * delegate. The button exists even when it isn't shown: it is hidden and layout gives it no width.
 * The controller makes its bar on first request, and deactivating it ends editing in a bar that
 * exists.
 */
#include "platform/uikit/UISearchBar.hpp"

void UISearchBar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    field_ = UIView::create<UITextField>(CGRect());
    field_->setBorderStyle(UITextField::BorderStyle::roundedRect);
    field_->setBackgroundColor(UIColor::white(0.2));
    // The handlers hold the bar weakly, because the bar owns the controls that keep them and a
    // shared pointer would form a cycle.
    std::weak_ptr<UISearchBar> weak = std::static_pointer_cast<UISearchBar>(shared_from_this());
    field_->addTarget(UIControlEventEditingChanged, [weak](UIControl& control, const UIEvent*) {
        auto bar = weak.lock();
        if (!bar) return;
        if (auto d = bar->delegate()) d->textDidChange(*bar, static_cast<UITextField&>(control).text());
    });
    addSubview(field_);
    cancel_ = UIView::create<UIButton>(CGRect());
    cancel_->setTitle("Cancel", UIControlStateNormal);
    cancel_->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, const UIEvent*) {
        auto bar = weak.lock();
        if (!bar) return;
        if (auto d = bar->delegate()) d->searchBarCancelButtonClicked(*bar);
    });
    cancel_->setHidden(true);
    addSubview(cancel_);
    setBarStyle(BarStyle::defaultStyle);
}

void UISearchBar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    setBackgroundColor(style == BarStyle::black ? UIColor::black() : UIColor::white(0.9));
}

void UISearchBar::setShowsCancelButton(bool shows) {
    showsCancel_ = shows;
    cancel_->setHidden(!shows);
    setNeedsLayout();
}

void UISearchBar::layoutSubviews() {
    const CGRect b = bounds();
    const CGFloat cancel = showsCancel_ ? kCancelWidth : 0;
    // A bar of 320 by 56 gives a field of 304 by 36, or 234 wide with Cancel shown. A bar too
    // small for the margins gives zero rather than a negative size.
    field_->setFrame(CGRect(8, 10, std::max<CGFloat>(0, b.width() - 16 - cancel), std::max<CGFloat>(0, b.height() - 20)));
    cancel_->setFrame(CGRect(b.width() - cancel, 0, cancel, b.height()));
}

const std::shared_ptr<UISearchBar>& UISearchController::searchBar() {
    if (!searchBar_) searchBar_ = UIView::create<UISearchBar>(CGRect(0, 0, 320, 56));
    return searchBar_;
}

void UISearchController::setActive(bool active) {
    active_ = active;
    if (!active && searchBar_) searchBar_->endEditing(true);
}
