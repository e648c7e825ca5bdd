#include "app/controls/ToggleSwitchStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

void ToggleSwitchStyleKit::drawToggleSwitch(const CGRect& frame, ResizingBehavior resizing, bool isToggled) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const UIColor knobColor(0.306, 0.306, 0.325, 1);
    const UIColor dark(0.133, 0.133, 0.133, 1);
    const stylekit::Shadow shadow{dark, {0, -2}, 8};

    // The dark track lies on pop-ups of nearly its own colour: a lighter rim, its line kept
    // inside the track, shows where it runs beside the knob.
    const UIColor rim(0.45, 0.45, 0.47, 1);
    stylekit::fill(*c, stylekit::roundedRectangle(CGRect(8, 6, 36, 17), 6), dark);
    stylekit::stroke(*c, stylekit::roundedRectangle(CGRect(8.5, 6.5, 35, 16), 5.5), rim, 1);
    c->saveGState();
    if (isToggled) c->translateBy(23, 2);
    else c->translateBy(3, 2);
    const CGPath knob = stylekit::ellipse(CGRect(0, 0, 26, 26));
    stylekit::fill(*c, knob, knobColor);
    stylekit::fillInnerShadow(*c, knob, shadow, scope.shadowScale());
    stylekit::stroke(*c, knob, dark, 0.5);
    c->restoreGState();
}

void ToggleSwitchStyleKit::drawToggleSwitch(const CGRect& frame, int resizing, bool isToggled) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawToggleSwitchWithFrame:resizing:isToggled:"))
        drawToggleSwitch(frame, *r, isToggled);
}
