/*
 * Keeps a 0 or 1 value beside the platform's selected state and paints the background from the
 * value.
 */
#include "app/controls/NavButton.hpp"

#include "app/controls/ButtonTitle.hpp"

bool NavButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    layer().setCornerRadius(2);
    layer().setBorderWidth(1);
    buttontitle::fitOneLine(*this);
    return true;
}

void NavButton::setValue(double value) {
    if (controlvalue::accepts(value, "NavButton", "value")) value_ = value;
}

void NavButton::setSelected(bool selected) {
    UIButton::setSelected(selected);
    // The colour reads the stored value, not the argument, so value_ has to be current before this
    // call.
    setBackgroundColor(value_ == 1 ? UIColor(0.337255, 0.337255, 0.360784, 1) : UIColor(0.258824, 0.258824, 0.282353, 1));
    setNeedsDisplay();
}

void NavButton::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        willToggle();
        // Flipped before setSelected, which would otherwise paint the old state.
        value_ = controlvalue::toggled(value_);
        setSelected(value_ == 1);
        setNeedsDisplay();
        callback_(value_);
    }
}
