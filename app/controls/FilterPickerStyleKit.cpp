/*
 * Strokes three outlines at fixed places on the design canvas, which stylekit::Scope maps into the
 * frame, and picks each one's colour by comparing the control value with its number.
 */
#include "app/controls/FilterPickerStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

namespace {

// The saved state keeps the round line cap from leaking into later drawing.
void strokeIcon(CGContext& c, const CGPath& path, bool lit) {
    const UIColor highlight(0.537, 0.898, 0.976), plain(0.333, 0.333, 0.333);
    c.saveGState();
    c.setLineCap(CGLineCap::round);
    stylekit::stroke(c, path, lit ? highlight : plain, 2.5);
    c.restoreGState();
}

CGPath polyline(std::initializer_list<CGPoint> points) {
    CGPath path;
    bool first = true;
    for (CGPoint p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

} // namespace

void FilterPickerStyleKit::drawFilterIcons(const CGRect& frame, ResizingBehavior resizing, double controlValue) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    // The match is exact, so 0, 1.5 or any other value leaves all three icons plain.
    strokeIcon(*c, polyline({{10, 32}, {10, 16}, {20.34, 16}, {32, 32}}), controlValue == 1);
    strokeIcon(*c, polyline({{10, 91}, {21.66, 75}, {32, 75}, {32, 91}}), controlValue == 2);
    CGPath bell;
    bell.moveTo({6, 143});
    bell.lineTo({10.24, 143});
    // The two curves mirror each other about x = 20.5 and meet at the peak (20.5, 127) with level
    // tangents, so the top has no kink.
    bell.curveTo({16.42, 143}, {12.28, 127}, {20.5, 127});
    bell.curveTo({28.72, 127}, {24.58, 143}, {30.76, 143});
    bell.lineTo({35, 143});
    strokeIcon(*c, bell, controlValue == 3);
}

void FilterPickerStyleKit::drawFilterIcons(const CGRect& frame, int resizing, double controlValue) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawFilterIconsWithFrame:resizing:controlValue:"))
        drawFilterIcons(frame, *r, controlValue);
}
