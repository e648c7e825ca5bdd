/*
 * Holds an on/off number and paints it as a disc filling the bounds. Touches change the number and
 * request the redraw themselves, while setValue only stores, so its caller must ask for one.
 */
#include "app/controls/ToggleButton.hpp"

#include "app/controls/FlatToggleStyleKit.hpp"

void ToggleButton::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // The disc is sized from the bounds, so a resize needs a fresh draw instead of stretching the
    // old picture.
    layer().setNeedsDisplayOnBoundsChange(true);
}

bool ToggleButton::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    // Set after decoding, so it overrides whatever the archive held.
    setUserInteractionEnabled(true);
    layer().setNeedsDisplayOnBoundsChange(true);
    return true;
}

void ToggleButton::setValue(double value) {
    if (controlvalue::accepts(value, "ToggleButton", "value")) value_ = value;
}

void ToggleButton::touched() {
    value_ = controlvalue::toggled(value_);
}

void ToggleButton::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    // Each touch counts: two fingers landing together toggle twice.
    for (std::size_t i = 0; i < touches.size(); ++i) {
        touched();
        setNeedsDisplay();
        callback_(value_);
    }
}

void ToggleButton::draw(const CGRect&) {
    const CGRect b = bounds();
    FlatToggleStyleKit::drawRoundButton(CGRect(0, 0, b.width(), b.height()), 0, value_ == 1, offColor_);
}
