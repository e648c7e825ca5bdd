/*
 * Keeps a group of buttons exclusive: a touch deselects the others, then flips this one and
 * reports its value. Touching the selected button turns it off, so a group can end with none
 * selected.
 */
#include "app/controls/RadioButton.hpp"

void RadioButton::awakeFromNib() {
    layer().setCornerRadius(14);
    layer().setBorderWidth(2);
    layer().setBorderColor(UIColor(0.066667, 0.066667, 0.066667, 1));
    setClipsToBounds(true);
}

void RadioButton::setSelected(bool selected) {
    UIButton::setSelected(selected);
    setBackgroundColor(selected ? UIColor(0.305882, 0.305882, 0.325490, 1) : UIColor(0.2, 0.2, 0.219608, 1));
    value_ = selected ? 1 : 0;
    setNeedsDisplay();
}

void RadioButton::deselectAlternateButtons() {
    if (!alternateButton_) return;
    // This button is skipped because `touchesBegan` still has to read its old state to toggle it.
    for (const auto& weak : *alternateButton_)
        if (auto button = weak.lock(); button && button.get() != this) button->setSelected(false);
}

void RadioButton::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    deselectAlternateButtons();
    UIButton::touchesBegan(touches, event);
    setSelected(!isSelected());
    callback_(value_);
}
