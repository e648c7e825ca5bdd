/*
 * Paints a bordered box, an arrow and a value text through the shared style helpers, in whatever
 * coordinate space the caller has set up.
 */
#include "app/controls/StepperDrawing.hpp"

#include "app/controls/StyleKit.hpp"

namespace stepperdrawing {

namespace {

const UIColor kLightGrey(0.855, 0.855, 0.855);

} // namespace

void drawBox(CGContext& context, const CGRect& box, const UIColor& color) {
    const CGPath shape = stylekit::roundedRectangle(box, 1);
    stylekit::fill(context, shape, color);
    stylekit::stroke(context, shape, UIColor::black(), 1);
}

void drawArrow(CGContext& context, CGPoint at, CGFloat halfHeight, CGFloat angle) {
    context.saveGState();
    // Moving before turning makes the triangle rotate about `at`. At an angle of π its tip goes
    // from (-3.5, 0) to (3.5, 0), so it points right.
    context.translateBy(at.x, at.y);
    context.rotate(angle);
    stylekit::fill(context, stylekit::triangle({3.5, -halfHeight}, {-3.5, 0}, {3.5, halfHeight}), kLightGrey);
    context.restoreGState();
}

void drawValueText(CGContext& context, const std::string& text, const CGRect& box, CGFloat fontSize) {
    stylekit::drawTextInBox(context, text, box, stylekit::namedFont("AvenirNextCondensed-Regular", fontSize),
                            kLightGrey);
}

} // namespace stepperdrawing
