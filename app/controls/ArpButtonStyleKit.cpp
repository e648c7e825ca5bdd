/*
 * Paints the button in layers, each over the last: a shaded plate, its outline, the dark strip
 * and, when on, the lit strip. The entry with a raw resizing value checks it and forwards to the
 * other.
 */
#include "app/controls/ArpButtonStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

void ArpButtonStyleKit::drawArpButton(const CGRect& frame, ResizingBehavior resizing, bool isToggled) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor p1(0.173, 0.173, 0.188, 1), p2(0.282, 0.282, 0.303, 1), p3(0.333, 0.333, 0.365, 1),
        p4(0.388, 0.388, 0.409, 1);
    const UIColor outline(0.173, 0.173, 0.125, 1);
    const UIColor ledOff(0.157, 0.157, 0.157, 1);
    const UIColor ledOn(0.709804, 0.776471, 0.760784, 1);
    const UIColor colors[] = {p1, stylekit::mixed(p1, p2, 0.5), p2, p3, p4};
    // Measured from the gradient's start at y = 22 up to y = 1, so 0.61 lies at 22 − 0.61 × 21 ≈
    // 9.2.
    const CGFloat locations[] = {0, 0.1, 0.19, 0.61, 1};
    const auto gradient = CGGradient::create(colors, locations);

    // The plate: dark at the bottom, light at the top.
    const CGPath plate = stylekit::roundedRectangle(CGRect(1, 1, 33, 21), 4);
    stylekit::fillGradientWithShadow(*c, plate, gradient, {17.5, 22}, {17.5, 1},
                                     {UIColor(0, 0, 0, 0.31), {0, 3}, 3}, scope.shadowScale());
    stylekit::stroke(*c, plate, outline, 1);
    const CGPath led = stylekit::rectangle(CGRect(7, 9, 21, 4));
    stylekit::fill(*c, led, ledOff);
    // A shadow with no offset, in the strip's own colour, spreads evenly and reads as a glow.
    if (isToggled) stylekit::fillWithShadow(*c, led, ledOn, {ledOn, {0, 0}, 6}, scope.shadowScale());
}

void ArpButtonStyleKit::drawArpButton(const CGRect& frame, int resizing, bool isToggled) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawArpButtonWithFrame:resizing:isToggled:"))
        drawArpButton(frame, *r, isToggled);
}
