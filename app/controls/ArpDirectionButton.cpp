/*
 * Turns a touch's horizontal position into one of three direction values, which the drawing kit
 * highlights.
 */
#include "app/controls/ArpDirectionButton.hpp"

#include "app/controls/ArpDirectionStyleKit.hpp"

#include "platform/uikit/UITouch.hpp"

#include <cmath>

void ArpDirectionButton::setWidth(double width) {
    if (!controlvalue::accepts(width, "ArpDirectionButton", "segment width")) return;
    if (width < 0) return controlvalue::refused("ArpDirectionButton", "a negative segment width");
    width_ = width;
}

void ArpDirectionButton::setValue(double value) {
    if (controlvalue::accepts(value, "ArpDirectionButton", "value")) value_ = value;
}

void ArpDirectionButton::draw(const CGRect&) {
    ArpDirectionStyleKit::drawArpDirectionButton(CGRect(0, 0, 109, 37), 0, value_);
}

void ArpDirectionButton::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (const auto& touch : touches) {
        const double x = touch->location(this).x;
        const double w = width_;
        // With the default width of 35, x = 34 gives 0, both 35 and 70 give 1, and 71 or −1 gives
        // 2. The drawing has a fixed size, so `width_` moves only the touch bands.
        value_ = (x >= 0 && x < w) ? 0 : (x >= w && x <= 2 * w) ? 1 : 2;
        setNeedsDisplay();
        callback_(value_);
    }
}
