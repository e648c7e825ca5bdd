#include "framework/UserInterface/VLLoaderBarView.hpp"

void VLLoaderBarView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clear());
    layer().setNeedsDisplayOnBoundsChange(true);
}

bool VLLoaderBarView::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    setBackgroundColor(UIColor::clear());
    layer().setNeedsDisplayOnBoundsChange(true);
    return true;
}

void VLLoaderBarView::setBgColor(std::optional<UIColor> color) {
    bgColor_ = std::move(color);
    setNeedsDisplay();
}

void VLLoaderBarView::setTextColor(std::optional<UIColor> color) {
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void VLLoaderBarView::setBorderColor(std::optional<UIColor> color) {
    borderColor_ = std::move(color);
    setNeedsDisplay();
}

void VLLoaderBarView::setBorderWidth(CGFloat width) {
    borderWidth_ = width;
    setNeedsDisplay();
}
