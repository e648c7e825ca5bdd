/*
 * Squares off and clips a button as it is decoded from an interface file, and keeps each value
 * that passes the check, leaving title and callbacks alone.
 */
#include "app/controls/ParameterTextButton.hpp"

#include "app/controls/ButtonTitle.hpp"

bool ParameterTextButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    layer().setCornerRadius(0);
    layer().setBorderWidth(0);
    layer().setBorderColor(UIColor(62 / 255.0, 71 / 255.0, 80 / 255.0, 1));
    buttontitle::fitOneLine(*this);
    return true;
}

void ParameterTextButton::setValue(double value) {
    if (controlvalue::accepts(value, "ParameterTextButton", "value")) value_ = value;
}
