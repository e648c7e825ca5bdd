/*
 * Paints a stepper in fixed design points, inside a scope that maps them onto the frame and undoes
 * the mapping on return.
 */
#include "app/controls/StepperStyleKit.hpp"

#include "app/controls/StepperDrawing.hpp"
#include "app/controls/StyleKit.hpp"
#include "platform/uikit/UIFont.hpp"

#include <numbers>

void StepperStyleKit::drawStepper(const CGRect& frame, ResizingBehavior resizing, double valuePressed,
                                  const std::string& text) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor pressed(0.369, 0.369, 0.388), normal(0.243, 0.243, 0.263);
    const CGRect box(35.5, 2, 35, 31);
    // The comparison is exact, so 0 leaves both buttons in the normal colour.
    stepperdrawing::drawBox(*c, CGRect(0.5, 2, 35, 31), valuePressed == 1 ? pressed : normal);
    stepperdrawing::drawBox(*c, CGRect(70.5, 2, 35, 31), valuePressed == 2 ? pressed : normal);
    // Drawn after the buttons, so its own outline lies on top where the boxes share an edge, at x
    // 35.5 and 70.5.
    stepperdrawing::drawBox(*c, box, UIColor(0.2, 0.2, 0.2));
    stepperdrawing::drawValueText(*c, text, box, UIFont::systemFontSize());
    stepperdrawing::drawArrow(*c, {17, 17.5}, 5.33, 0);
    stepperdrawing::drawArrow(*c, {89.5, 17.5}, 5.33, std::numbers::pi);
}

void StepperStyleKit::drawStepper(const CGRect& frame, int resizing, double valuePressed, const std::string& text) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawStepperWithFrame:resizing:valuePressed:text:"))
        drawStepper(frame, *r, valuePressed, text);
}
