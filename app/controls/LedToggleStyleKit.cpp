/*
 * Draws the LED bar in two passes inside the scaled design space: a flat fill in the state's
 * colour, then, when on, a second white fill that casts the glow.
 */
#include "app/controls/LedToggleStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

void LedToggleStyleKit::drawLedButton(const CGRect& frame, ResizingBehavior resizing, bool isToggled,
                                      const UIColor& offColor) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor white(1, 1, 1, 1);
    // The bar keeps at least 8 units of margin on all sides, which gives the glow of blur 8 room
    // within the design size.
    const CGPath bar = stylekit::rectangle(CGRect(8, 8, 15, 7));
    stylekit::fill(*c, bar, isToggled ? white : offColor);
    // The glow around the lit bar.
    if (isToggled) stylekit::fillWithShadow(*c, bar, white, {white, {0, 0}, 8}, scope.shadowScale());
}

void LedToggleStyleKit::drawLedButton(const CGRect& frame, int resizing, bool isToggled, const UIColor& offColor) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawLedButtonWithFrame:resizing:isToggled:offColor:"))
        drawLedButton(frame, *r, isToggled, offColor);
}
