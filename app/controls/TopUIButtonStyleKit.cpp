/*
 * Draws the plate and then its label in fixed design coordinates, which the scope fits to the
 * frame; the raw-value entry converts its argument and forwards.
 */
#include "app/controls/TopUIButtonStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

void TopUIButtonStyleKit::drawUIButton(const CGRect& frame, ResizingBehavior resizing, bool isOn,
                                       const std::string& text, double textSize, const UIColor& onColor) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor offFill(0.169, 0.169, 0.169, 1);
    const UIColor outline(0.067, 0.067, 0.067, 1);
    // Leaves a margin of 2 on each side of the 70 by 34 design, so the outline, reaching half a
    // unit beyond the box, is not cut off.
    const CGRect box(2, 2, 66, 30);
    const CGPath body = stylekit::roundedRectangle(box, 2);
    stylekit::fill(*c, body, isOn ? onColor : offFill);
    // Stroked after the fill, which would otherwise cover the line's inner half.
    stylekit::stroke(*c, body, outline, 1);
    stylekit::drawTextInBox(*c, text, box, stylekit::namedFont("AvenirNext-Regular", textSize),
                            UIColor::white(2.0 / 3.0));
}

void TopUIButtonStyleKit::drawUIButton(const CGRect& frame, int resizing, bool isOn, const std::string& text,
                                       double textSize, const UIColor& onColor) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawUIButtonWithFrame:resizing:isOn:text:textSize:onColor:"))
        drawUIButton(frame, *r, isOn, text, textSize, onColor);
}
