/*
 * Draws the marker as a stroked outline and a filled core, grouped in one transparency layer so
 * that the outer glow follows their combined shape.
 */
#include "app/controls/TouchPointStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

void TouchPointStyleKit::drawTouchPoint(const CGRect& frame, ResizingBehavior resizing) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    // Core Graphics does not scale shadow blur with the transform, so each blur is multiplied by
    // this.
    const CGFloat s = scope.shadowScale();
    const UIColor color(0.235, 0.239, 0.259);
    // The outer glow around a layer holding the outline and the core.
    c->saveGState();
    c->setShadow({0, 0}, 8 * s, color.withAlphaComponent(0.2));
    c->beginTransparencyLayer();
    c->saveGState();
    c->setShadow({0, 0}, 12 * s, color);
    // The line, 4 wide, covers x from 0 to 4 on the left; the core starts at 7, leaving a gap of
    // 3.
    stylekit::stroke(*c, stylekit::roundedRectangle(CGRect(2, 10, 34, 24), 6), color.withAlphaComponent(0.5), 4);
    c->restoreGState();
    stylekit::fillWithShadow(*c, stylekit::roundedRectangle(CGRect(7, 15, 24, 14), 3), color, {color, {0, 0}, 12}, s);
    c->endTransparencyLayer();
    c->restoreGState();
}

void TouchPointStyleKit::drawTouchPoint(const CGRect& frame, int resizing) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawTouchPointWithFrame:resizing:")) drawTouchPoint(frame, *r);
}
