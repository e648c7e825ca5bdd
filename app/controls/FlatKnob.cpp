/*
 * Redraws the whole knob from its current value, whatever rectangle the pass names.
 */
#include "app/controls/FlatKnob.hpp"

#include "app/controls/FlatKnobStyleKit.hpp"

void FlatKnob::draw(const CGRect&) {
    const CGRect b = bounds();
    FlatKnobStyleKit::drawFlatKnob(CGRect(0, 0, b.size.width, b.size.height), ResizingBehavior::aspectFit, knobValue());
}
