/*
 * Gives the cell its content view whichever initializer runs, and places an optional background
 * behind it while the cell is selected. Replacing the background and changing the selected flag
 * share one routine, so they may come in either order. Layout refits the views to the cell's
 * bounds.
 */
#include "platform/uikit/UICollectionViewCell.hpp"

void UICollectionViewCell::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    makeContentView();
}

bool UICollectionViewCell::initWithCoder(const NSCoder& coder) {
    // Made before the base decodes, so the content view already exists during decoding; layout
    // sets its size again later.
    makeContentView();
    return UIView::initWithCoder(coder);
}

void UICollectionViewCell::makeContentView() {
    if (contentView_) return;
    contentView_ = UIView::create(bounds());
    contentView_->setOpaque(false);
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}

void UICollectionViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (selectedBackground_) selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(view);
    showSelection();
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    showSelection();
}

void UICollectionViewCell::showSelection() {
    if (!selectedBackground_) return;
    if (!selected_) {
        selectedBackground_->removeFromSuperview();
        return;
    }
    selectedBackground_->setFrame(bounds());
    selectedBackground_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Index 0 keeps it behind the content view; a repeated selection finds it attached and inserts
    // nothing.
    if (selectedBackground_->superview().get() != this) insertSubview(selectedBackground_, 0);
}

void UICollectionViewCell::layoutSubviews() {
    contentView_->setFrame(bounds());
    if (selectedBackground_ && selected_) selectedBackground_->setFrame(bounds());
}
