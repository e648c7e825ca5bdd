/*
 * Flips a sequencer step on touch and paints it by `value_`, not by the selected state. After
 * `setValue` the old colour stays until `setSelected` is called.
 */
#include "app/controls/SeqToggleSwitch.hpp"

bool SeqToggleSwitch::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    layer().setBorderWidth(1);
    layer().setCornerRadius(1);
    layer().setBorderColor(UIColor(0.078431, 0.105882, 0.133333, 1));
    return true;
}

void SeqToggleSwitch::setValue(double value) {
    if (controlvalue::accepts(value, "SeqToggleSwitch", "value")) value_ = value;
}

void SeqToggleSwitch::setSelected(bool selected) {
    UIButton::setSelected(selected);
    setBackgroundColor(value_ == 1 ? UIColor(0.537255, 0.572549, 0.607843, 1) : UIColor(0.133333, 0.133333, 0.133333, 1));
    setNeedsDisplay();
}

void SeqToggleSwitch::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // The value has to flip before `setSelected`, which reads it for the colour. Two touches
        // in one event flip it twice, and the callback hears both values.
        value_ = controlvalue::toggled(value_);
        setSelected(value_ == 1);
        setNeedsDisplay();
        callback_(value_);
    }
}
