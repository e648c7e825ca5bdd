/*
 * Sets fixed layer values on decoding; the zero border width and zero background alpha leave
 * nothing of them visible.
 */
#include "app/controls/ControlFrame.hpp"

bool ControlFrame::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    layer().setBorderWidth(0);
    layer().setCornerRadius(5);
    layer().setBorderColor(UIColor(0.133333, 0.133333, 0.133333, 0.104836));
    layer().setBackgroundColor(UIColor(0.243137, 0.243137, 0.262745, 0));
    return true;
}
