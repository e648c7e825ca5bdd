/*
 * Keeps the button's look tied to its stored number: a touch flips the number, then sets the
 * selected state from it, and that call picks the background. The callback runs last, so an owner
 * reading the button from inside it finds the new state.
 */
#include "app/controls/SynthUIButton.hpp"

#include "app/controls/ButtonTitle.hpp"

namespace {

// The divisor is 255.0 because 34 / 255 in integers would be 0 and both greys would turn black.
const UIColor kDarkGrey(34 / 255.0, 34 / 255.0, 34 / 255.0, 1);
const UIColor kLightGrey(56 / 255.0, 56 / 255.0, 56 / 255.0, 1);

} // namespace

bool SynthUIButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    layer().setCornerRadius(4);
    layer().setBorderWidth(1);
    buttontitle::fitOneLine(*this);
    return true;
}

void SynthUIButton::setValue(double value) {
    if (controlvalue::accepts(value, "SynthUIButton", "value")) value_ = value;
}

void SynthUIButton::setSelected(bool selected) {
    UIButton::setSelected(selected);
    setBackgroundColor(value_ == 1 ? kLightGrey : kDarkGrey);
    setNeedsDisplay();
}

void SynthUIButton::touched() {
    value_ = controlvalue::toggled(value_);
    setSelected(value_ == 1);
}

void SynthUIButton::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        touched();
        setNeedsDisplay();
        callback_(value_);
    }
}
