/*
 * Repaints over the base's selected styling, so the base call must come first; the colour follows
 * the value, not the argument.
 */
#include "app/controls/OscToggleButton.hpp"

void OscToggleButton::setSelected(bool selected) {
    SynthUIButton::setSelected(selected);
    setBackgroundColor(value() == 1 ? UIColor(60 / 255.0, 60 / 255.0, 65 / 255.0, 1)
                                    : UIColor(45 / 255.0, 45 / 255.0, 45 / 255.0, 1));
    setNeedsDisplay();
}
