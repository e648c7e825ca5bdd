/*
 * Paints the round button in two layers, a grey disc and an upright bar. The raw-value entry
 * converts its number first and hands over to the typed one, whose scope supplies the drawing
 * context and shadow scale.
 */
#include "app/controls/ButtonStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

void ButtonStyleKit::drawRoundButton(const CGRect& frame, ResizingBehavior resizing, bool isToggled) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor body(0.306, 0.306, 0.325, 1);
    const UIColor barOff(0.243, 0.243, 0.263, 1);
    const UIColor amber(0.902, 0.533, 0.008, 1);
    const CGPath disc = stylekit::ellipse(CGRect(2, 2, 30, 30));
    const CGPath bar = stylekit::rectangle(CGRect(15, 11, 4, 12));
    stylekit::fill(*c, disc, body);
    stylekit::fill(*c, bar, barOff);
    if (!isToggled) return;
    // The disc is painted again to cover the dark bar, so no dark edge shows around the amber one.
    stylekit::fill(*c, disc, body);
    stylekit::fillWithShadow(*c, bar, amber, {amber, {0, 0}, 8}, scope.shadowScale());
}

void ButtonStyleKit::drawRoundButton(const CGRect& frame, int resizing, bool isToggled) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawRoundButtonWithFrame:resizing:isToggled:"))
        drawRoundButton(frame, *r, isToggled);
}
