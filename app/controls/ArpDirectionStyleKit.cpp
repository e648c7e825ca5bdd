/*
 * Draws three adjoining segments, highlights the one whose number equals the value, then lays the
 * arrows on top, since the segment fills would cover them.
 */
#include "app/controls/ArpDirectionStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

void ArpDirectionStyleKit::drawArpDirectionButton(const CGRect& frame, ResizingBehavior resizing,
                                                  double directionSelected) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor selected(0.306, 0.306, 0.325, 1);
    const UIColor other(0.2, 0.2, 0.2, 1);
    const UIColor arrows(0.855, 0.855, 0.855, 1);
    // Left, right, then middle, each filled and outlined.
    const struct {
        CGFloat x;
        double number;
    } segments[] = {{0.5, 0}, {70.5, 2}, {35.5, 1}};
    // The segments meet at x = 35.5 and 70.5, and each outline straddles its edge. Drawing the
    // middle one last puts its outline on top at both joints.
    for (const auto& s : segments) {
        const CGPath segment = stylekit::roundedRectangle(CGRect(s.x, 2, 35, 29), 1);
        // An exact comparison: a value such as 0.5 highlights no segment.
        stylekit::fill(*c, segment, directionSelected == s.number ? selected : other);
        stylekit::stroke(*c, segment, UIColor::black(), 1);
    }
    // With y growing downwards, a tip at 21 below a base at 14 points down. This is the right
    // segment's arrow; the middle's up and down pair and the left's up arrow follow.
    stylekit::fill(*c, stylekit::triangle({83, 14}, {88.5, 21}, {94, 14}), arrows);
    stylekit::fill(*c, stylekit::triangle({55, 14.8}, {49.5, 7.8}, {44, 14.8}), arrows);
    stylekit::fill(*c, stylekit::triangle({51, 18}, {56.5, 25}, {62, 18}), arrows);
    stylekit::fill(*c, stylekit::triangle({23.5, 19.8}, {18, 12.8}, {12.5, 19.8}), arrows);
}

void ArpDirectionStyleKit::drawArpDirectionButton(const CGRect& frame, int resizing, double directionSelected) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawArpDirectionButtonWithFrame:resizing:directionSelected:"))
        drawArpDirectionButton(frame, *r, directionSelected);
}
