/*
 * Turns touches and opacity off at creation, since drawing strokes just an outline half a point
 * inside the bounds and leaves the middle unpainted.
 */
#include "platform/uikit/UIPickerView.hpp"

#include "platform/uikit/CGContext.hpp"

void UIPickerView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void UIPickerView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setStrokeColor(UIColor::white(0.5));
    context->stroke(bounds().insetBy(0.5, 0.5));
}
