/*
 * Draws the marker into its own square, whatever rectangle is passed.
 */
#include "app/controls/TouchPoint.hpp"

#include "app/controls/TouchPointStyleKit.hpp"

void TouchPoint::draw(const CGRect&) {
    TouchPointStyleKit::drawTouchPoint(CGRect(x_, y_, width_, width_), ResizingBehavior::aspectFit);
}
