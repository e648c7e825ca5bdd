/*
 * Paints the stepper in fixed design coordinates, which the scope fits to the caller's frame. The
 * two buttons come first, then their arrows, then the display with its text; each box precedes
 * what lies on it, since later drawing covers earlier. The raw-value entry only converts its
 * argument and forwards to the other.
 */
#include "app/controls/TempoStyleKit.hpp"

#include "app/controls/StepperDrawing.hpp"
#include "app/controls/StyleKit.hpp"

#include <numbers>

void TempoStyleKit::drawTempoStepper(const CGRect& frame, ResizingBehavior resizing, double valuePressed,
                                     const std::string& text) {
    // Named so that it lives until the function returns; a temporary would end before the drawing
    // starts.
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor pressed(0.369, 0.369, 0.388), normal(0.306, 0.306, 0.325);
    // Any value other than exactly 1 or 2 leaves both buttons in the normal colour.
    stepperdrawing::drawBox(*c, CGRect(3.5, 38.5, 35, 32), valuePressed == 1 ? pressed : normal);
    stepperdrawing::drawBox(*c, CGRect(43.5, 38.5, 35, 32), valuePressed == 2 ? pressed : normal);
    // The arrow points left unturned: a quarter turn one way points it up, the other down.
    stepperdrawing::drawArrow(*c, {61.5, 54.5}, 5.5, std::numbers::pi / 2);
    stepperdrawing::drawArrow(*c, {20.5, 55.5}, 5.5, -std::numbers::pi / 2);
    const CGRect display(3.5, 0.5, 75, 33);
    stepperdrawing::drawBox(*c, display, UIColor(0.212, 0.208, 0.216));
    stepperdrawing::drawValueText(*c, text, display, 15);
}

void TempoStyleKit::drawTempoStepper(const CGRect& frame, int resizing, double valuePressed, const std::string& text) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawTempoStepperWithFrame:resizing:valuePressed:text:"))
        drawTempoStepper(frame, *r, valuePressed, text);
}
