/*
 * Lays out a row of bar button items and runs an item's action when its button is released. Titled
 * items get a view each, while spaces exist only as widths, so the item list can be longer than
 * the view list. Both keep the same order, and layout depends on that to pair them. New items get
 * their frames at the next layout pass, not when they are set.
 */
#include "platform/uikit/UIToolbar.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSStringDrawing.hpp"

namespace {

NSTextAttributes itemAttributes(const UIBarButtonItem& item) {
    NSTextAttributes a;
    // Layout measures with these same attributes, so a bold title gets the width it is drawn with.
    a.font = item.style() == UIBarButtonItem::Style::done ? UIFont::boldSystemFont(17) : UIFont::systemFont(17);
    a.color = UIColor::systemBlue();
    a.alignment = NSTextAlignment::center;
    return a;
}

bool isSpace(const UIBarButtonItem& item) {
    return item.isSystemItem(UIBarButtonItem::SystemItem::flexibleSpace) ||
           item.isSystemItem(UIBarButtonItem::SystemItem::fixedSpace);
}

// The button of one titled item.
class ToolbarItemView : public UIView {
public:
    explicit ToolbarItemView(std::shared_ptr<UIBarButtonItem> item) : item_(std::move(item)) {}

    void draw(const CGRect&) override {
        CGContext* context = UIGraphicsGetCurrentContext();
        if (!context) return;
        NSTextAttributes a = itemAttributes(*item_);
        if (!item_->isEnabled()) a.color = UIColor::systemGray();
        const CGFloat h = a.font.lineHeight();
        context->drawText(item_->title(), CGRect(0, (bounds().height() - h) / 2, bounds().width(), h), a);
    }

    void touchesEnded(const UITouchSet& touches, const UIEvent*) override {
        // A finger that slides off the button before lifting triggers nothing.
        if (touches.empty() || !pointInside(touches.front()->location(this), nullptr)) return;
        // The action may give the toolbar new items, which drops this view and its item. The two
        // local references keep both alive until the action returns.
        const auto keep = shared_from_this();
        const auto item = item_;
        item->performAction();
    }

    const std::shared_ptr<UIBarButtonItem>& item() const noexcept { return item_; }

private:
    std::shared_ptr<UIBarButtonItem> item_;
};

} // namespace

void UIToolbar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::white(0.97));
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    // The superview holds these views as well, so clearing the list alone would leave the old
    // buttons on screen.
    for (const auto& view : views_) view->removeFromSuperview();
    views_.clear();
    items_.clear();
    for (auto& item : items) {
        // Null entries are left out of both lists, so the later loops can dereference without a
        // check.
        if (!item) continue;
        if (!isSpace(*item)) {
            auto view = UIView::create<ToolbarItemView>(CGRect(), item);
            view->setOpaque(false);
            addSubview(view);
            views_.push_back(view);
        }
        // The pointer is moved last because the button above needs its own copy of it.
        items_.push_back(std::move(item));
    }
    setNeedsLayout();
}

std::shared_ptr<UIView> UIToolbar::viewForItem(const UIBarButtonItem& item) const {
    for (const auto& view : views_)
        if (static_cast<const ToolbarItemView&>(*view).item().get() == &item) return view;
    return nullptr;
}

void UIToolbar::layoutSubviews() {
    const CGRect b = bounds();
    std::vector<CGFloat> widths;
    CGFloat used = 0;
    int flexible = 0;
    for (const auto& item : items_) {
        CGFloat w = 0;
        // A flexible space counts as zero at first; its width depends on what the other items
        // leave over.
        if (item->isSystemItem(UIBarButtonItem::SystemItem::flexibleSpace)) ++flexible;
        else if (item->isSystemItem(UIBarButtonItem::SystemItem::fixedSpace)) w = kItemPadding;
        else w = NSStringDrawing::size(item->title(), itemAttributes(*item)).width + 2 * kItemPadding;
        widths.push_back(w);
        used += w;
    }
    // In a bar 320 wide, items of 60 and 80 leave 180: one flexible space takes it all, two take
    // 90 each. If the items need more than the bar has, the share is 0 and the row runs past the
    // right edge.
    const CGFloat share = flexible ? std::max<CGFloat>(0, b.width() - used) / flexible : 0;
    CGFloat x = b.minX();
    std::size_t view = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const bool flex = items_[i]->isSystemItem(UIBarButtonItem::SystemItem::flexibleSpace);
        const CGFloat w = flex ? share : widths[i];
        // The view index advances for titled items alone; stepping it for spaces would give
        // buttons the frames of their neighbours.
        if (!isSpace(*items_[i])) views_[view++]->setFrame(CGRect(x, b.minY(), w, b.height()));
        x += w;
    }
}

void UIToolbar::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setFillColor(UIColor::white(0.7));
    // A line half a point high along the top edge sets the bar off from what is above it.
    context->fill(CGRect(0, 0, bounds().width(), 0.5));
}
