/*
 * Holds the look of a loader bar and opens its drawing. The setters store a value and ask for a
 * redraw; `beginBarDrawing` then reads the stored values, fills the background and hands over what
 * the rest of the drawing needs.
 */
#include "framework/UserInterface/VLLoaderBarView.hpp"

#include "framework/Common/Internals/VLLog.hpp"

void VLLoaderBarView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clear());
    // Without this a resize would scale the old picture instead of drawing the bar anew.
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

std::optional<VLLoaderBarView::BarDrawing> VLLoaderBarView::beginBarDrawing() const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        VLLog("No current graphics context");
        return std::nullopt;
    }
    const CGRect r = bounds();
    // `BarDrawing` refers to the context without owning it, so it must not outlive the current
    // draw pass.
    BarDrawing bar{*context, r.size.width, r.size.height, borderWidth_, colors()};
    context->setFillColor(bar.colors.background);
    // A bar of 200 by 40 with a border of 3 is filled 194 by 34 from (3, 3).
    context->fill(CGRect(bar.b, bar.b, bar.w - 2 * bar.b, bar.h - 2 * bar.b));
    return bar;
}
