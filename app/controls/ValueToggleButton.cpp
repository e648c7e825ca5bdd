/*
 * Flips the value first and then sets the selected state, because `setSelected` picks the
 * background from the value.
 */
#include "app/controls/ValueToggleButton.hpp"

void ValueToggleButton::setValue(double value) {
    if (controlvalue::accepts(value, owner_, "value")) value_ = value;
}

void ValueToggleButton::setSelected(bool selected) {
    UIButton::setSelected(selected);
    if (colors_) setBackgroundColor(value_ == 1 ? colors_->on : colors_->off);
    setNeedsDisplay();
}

void ValueToggleButton::touched() {
    value_ = controlvalue::toggled(value_);
    setSelected(value_ == 1);
}

void ValueToggleButton::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // An override that leaves the value alone still gets the redraw and the report.
        touched();
        setNeedsDisplay();
        callback_(value_);
        didReport();
    }
}
