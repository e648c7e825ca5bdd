/*
 * Paints the same dark grey after the base class's handling, whichever state is set.
 */
#include "app/controls/PresetUIButton.hpp"

void PresetUIButton::setSelected(bool selected) {
    SynthUIButton::setSelected(selected);
    setBackgroundColor(UIColor(56 / 255.0, 56 / 255.0, 56 / 255.0, 1));
    setNeedsDisplay();
}
