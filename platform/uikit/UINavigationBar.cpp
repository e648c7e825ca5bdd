/*
 * Mirrors a navigation item in a title label and a button. `setItem` and `itemDidChange` copy the
 * item's state into these views, while a tap travels the other way to the item's action. The item
 * is held by a raw pointer, so whoever owns it must call `setItem` with null before it is
 * destroyed.
 */
#include "platform/uikit/UINavigationBar.hpp"

#include "platform/uikit/CGContext.hpp"

namespace {

constexpr CGFloat kButtonWidth = 80;
constexpr CGFloat kMargin = 8;

} // namespace

void UINavigationBar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::white(0.97));
    title_ = UIView::create<UILabel>(CGRect());
    title_->setFont(UIFont::boldSystemFont(UIFont::labelFontSize()));
    title_->setTextAlignment(NSTextAlignment::center);
    addSubview(title_);
    right_ = UIView::create<UIButton>(CGRect());
    right_->setHidden(true);
    // The bar owns the button and the button holds this handler; a strong pointer here would form
    // a cycle that keeps the bar alive.
    std::weak_ptr<UIView> weak = weak_from_this();
    right_->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, const UIEvent*) {
        auto self = weak.lock();
        if (!self) return;
        auto& bar = static_cast<UINavigationBar&>(*self);
        if (bar.item_ && bar.item_->rightBarButtonItem()) {
            // This copy keeps the button item alive while its action runs, even if the action
            // replaces it in the navigation item.
            const auto item = bar.item_->rightBarButtonItem();
            item->performAction();
        }
    });
    addSubview(right_);
}

void UINavigationBar::setItem(UINavigationItem* item) {
    item_ = item;
    itemDidChange();
}

void UINavigationBar::itemDidChange() {
    title_->setText(item_ ? item_->title() : std::string());
    const auto* item = item_ ? item_->rightBarButtonItem().get() : nullptr;
    right_->setHidden(item == nullptr);
    if (item) {
        right_->setTitle(item->title(), UIControlStateNormal);
        right_->titleLabel()->setFont(item->style() == UIBarButtonItem::Style::done
                                          ? UIFont::boldSystemFont(UIFont::labelFontSize())
                                          : UIFont::systemFont(UIFont::labelFontSize()));
        right_->setEnabled(item->isEnabled());
    }
    setNeedsLayout();
}

void UINavigationBar::layoutSubviews() {
    const CGRect b = bounds();
    // The same width is reserved on both sides so the title stays centred. At 320 wide, side is
    // 80, the title spans 80 to 240 and the button 232 to 312; at 200 wide, side shrinks to 50.
    const CGFloat side = std::min(kButtonWidth, b.width() / 4);
    title_->setFrame(CGRect(side, 0, std::max(0.0, b.width() - 2 * side), b.height()));
    right_->setFrame(CGRect(std::max(0.0, b.width() - side - kMargin), 0, side, b.height()));
}

void UINavigationBar::draw(const CGRect&) {
    // The hairline under the bar.
    if (CGContext* context = UIGraphicsGetCurrentContext()) {
        context->setFillColor(UIColor::white(0.7));
        context->fill(CGRect(0, bounds().height() - 1, bounds().width(), 1));
    }
}
