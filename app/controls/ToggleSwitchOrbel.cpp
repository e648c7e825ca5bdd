/*
 * Keeps the number as the state and derives the selected state from it, so the button's look and
 * both callbacks agree after a touch.
 */
#include "app/controls/ToggleSwitchOrbel.hpp"

bool ToggleSwitchOrbel::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    return true;
}

// The selected state is left as it was.
void ToggleSwitchOrbel::setValue(double value) {
    if (controlvalue::accepts(value, "ToggleSwitchOrbel", "value")) value_ = value;
}

void ToggleSwitchOrbel::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        value_ = controlvalue::toggled(value_);
        setSelected(value_ == 1);
        setNeedsDisplay();
        callback_(value_);
        secondaryCallback_(value_ == 1);
    }
}
