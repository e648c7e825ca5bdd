/*
 * Draws at a fixed size whatever the view's bounds, lit while the value is exactly 1.
 */
#include "app/controls/LedButton.hpp"

#include "app/controls/LedToggleStyleKit.hpp"

void LedButton::draw(const CGRect&) {
    LedToggleStyleKit::drawLedButton(CGRect(0, 0, 33, 24), 0, value() == 1, offColor());
}
