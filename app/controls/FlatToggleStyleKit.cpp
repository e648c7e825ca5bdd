/*
 * Fills a single disc whose colour depends on the toggle state; the entry taking a raw behaviour
 * converts it and hands over to the typed one.
 */
#include "app/controls/FlatToggleStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

void FlatToggleStyleKit::drawRoundButton(const CGRect& frame, ResizingBehavior resizing, bool isToggled,
                                         const UIColor& offColor) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor onColor(0.863, 1.0, 0.973, 1);
    // The caller's colour counts only while the toggle is off; the lit colour is fixed.
    stylekit::fill(*c, stylekit::ellipse(CGRect(2, 2, 30, 30)), isToggled ? onColor : offColor);
}

void FlatToggleStyleKit::drawRoundButton(const CGRect& frame, int resizing, bool isToggled, const UIColor& offColor) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawRoundButtonWithFrame:resizing:isToggled:offColor:"))
        drawRoundButton(frame, *r, isToggled, offColor);
}
