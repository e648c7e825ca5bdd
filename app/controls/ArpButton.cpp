/*
 * Keeps an on/off value that touches flip and the drawing kit shows as a lit or dark strip.
 */
#include "app/controls/ArpButton.hpp"

#include "app/controls/ArpButtonStyleKit.hpp"

void ArpButton::setValue(double value) {
    if (controlvalue::accepts(value, "ArpButton", "value")) value_ = value;
}

void ArpButton::draw(const CGRect&) {
    ArpButtonStyleKit::drawArpButton(CGRect(0, 0, 35, 25), 0, value_ > 0);
}

void ArpButton::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // Two touches in one set flip twice: 0, 1, 0.
        value_ = value_ < 1 ? 1 : 0;
        setNeedsDisplay();
        callback_(value_);
    }
}
