/*
 * Paints the shaded knob from back to front in design coordinates: rim, ring, cap, inner shadow,
 * pointer. The order matters, since each disc covers the middle of the one below and leaves its
 * edge showing. The discs share the centre (64, 64) with radii 60, 51 and 45, and the position
 * affects nothing but the pointer's angle.
 */
#include "app/controls/KnobStyleKit2.hpp"

#include "app/controls/FlatKnobStyleKit.hpp"
#include "app/controls/StyleKit.hpp"

#include <cmath>
#include <numbers>

void KnobStyleKit2::drawFMKnob(const CGRect& frame, ResizingBehavior resizing, double knobValue) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c || !std::isfinite(knobValue)) return;
    const UIColor black = UIColor::black();
    const UIColor pointer(0.855, 0.914, 0.918, 1);
    const UIColor c1(0.18, 0.18, 0.192, 1);
    const UIColor c2(0.498, 0.498, 0.51, 1);
    const UIColor c3(0.141, 0.141, 0.161, 1);
    const UIColor capColors[] = {c1, stylekit::mixed(c1, c3, 0.5), c3, stylekit::mixed(c3, c2, 0.5), c2};
    const CGFloat capStops[] = {0, 0.23, 0.41, 0.73, 1};
    const auto cap = CGGradient::create(capColors, capStops);
    const UIColor ringColors[] = {c3, c1, c2};
    const CGFloat ringStops[] = {0, 0.51, 1};
    const auto ring = CGGradient::create(ringColors, ringStops);
    const stylekit::Shadow outer{black.withAlphaComponent(0.46), {2, 8}, 5};
    const stylekit::Shadow inner{c2.withAlphaComponent(0.41), {0, 10}, 5};
    const stylekit::Shadow glow{pointer, {0, 0}, 8};
    const CGFloat s = scope.shadowScale();

    stylekit::fill(*c, stylekit::ellipse(CGRect(4, 4, 120, 120)), black);

    const CGPath ringShape = stylekit::ellipse(CGRect(13, 13, 102, 102));
    // The clip confines the gradient to the ring's disc and has to be undone before the cap, or it
    // would also cut the cap's outer shadow.
    c->saveGState();
    c->beginPath();
    c->addPath(ringShape);
    c->clip();
    c->drawLinearGradient(ring, {64, 115}, {64, 13});
    c->restoreGState();

    const CGPath capShape = stylekit::ellipse(CGRect(19, 19, 90, 90));
    stylekit::fillGradientWithShadow(*c, capShape, cap, {64, 109}, {64, 19}, outer, s);
    stylekit::fillInnerShadow(*c, capShape, inner, s);

    c->saveGState();
    // With the origin moved to the centre, the rotation turns the pointer about it; the bar starts
    // 10 units out and ends at 45, the cap's edge.
    c->translateBy(64, 64);
    c->rotate(FlatKnobStyleKit::pointerDegrees(knobValue) * std::numbers::pi / 180);
    stylekit::fillWithShadow(*c, stylekit::rectangle(CGRect(-3, -45, 6, 35)), pointer, glow, s);
    c->restoreGState();
}

void KnobStyleKit2::drawFMKnob(const CGRect& frame, int resizing, double knobValue) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawFMKnobWithFrame:resizing:knobValue:"))
        drawFMKnob(frame, *r, knobValue);
}
