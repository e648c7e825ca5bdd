/*
 * Paints the disc first and the glowing pointer over it, both in design coordinates that the scope
 * maps into the frame. The pointer is drawn upright and turned by the context.
 */
#include "app/controls/FlatKnobStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

#include <cmath>
#include <numbers>

void FlatKnobStyleKit::drawFlatKnob(const CGRect& frame, ResizingBehavior resizing, double knobValue) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c || !std::isfinite(knobValue)) return;
    const UIColor pointer(0.855, 0.914, 0.918, 1);
    const UIColor body(0.169, 0.169, 0.169, 1);
    const UIColor glow = pointer.withAlphaComponent(pointer.clamped().alpha * 0.5);
    const stylekit::Shadow pointerShadow{glow, {0, 0}, 8};
    const stylekit::Shadow layerShadow{glow, {0, 0}, 11};
    const CGFloat s = scope.shadowScale();

    c->translateBy(0, 1);
    stylekit::fill(*c, stylekit::ellipse(CGRect(13, 13, 102, 102)), body);

    c->saveGState();
    // Shadows ignore the context's transform, so offset and blur are scaled by hand.
    c->setShadow(CGSize{layerShadow.offset.width * s, layerShadow.offset.height * s}, layerShadow.blurRadius * s,
                 layerShadow.color);
    c->beginTransparencyLayer();
    // Moving to the disc's centre before rotating makes the pointer turn about it; the reverse
    // order would swing it off the disc.
    c->translateBy(64, 64);
    // Position 0 gives 240 degrees, 0.5 gives 360, straight up, and 1 gives 480, the same as 120.
    c->rotate(pointerDegrees(knobValue) * std::numbers::pi / 180);
    stylekit::fillWithShadow(*c, stylekit::rectangle(CGRect(-3.42, -53.11, 6.95, 35.8)), pointer, pointerShadow, s);
    c->endTransparencyLayer();
    c->restoreGState();
}

void FlatKnobStyleKit::drawFlatKnob(const CGRect& frame, int resizing, double knobValue) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawFlatKnobWithFrame:resizing:knobValue:"))
        drawFlatKnob(frame, *r, knobValue);
}
