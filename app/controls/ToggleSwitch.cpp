/*
 * Draws a switch at a fixed 60 by 31, whatever its bounds, and inverts its state once per touch,
 * reporting 1 or 0.
 */
#include "app/controls/ToggleSwitch.hpp"

#include "app/controls/ToggleSwitchStyleKit.hpp"

void ToggleSwitch::draw(const CGRect&) {
    ToggleSwitchStyleKit::drawToggleSwitch(CGRect(0, 0, 60, 31), 0, isOn_);
}

void ToggleSwitch::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        isOn_ = !isOn_;
        setNeedsDisplay();
        callback_(isOn_ ? 1 : 0);
    }
}
