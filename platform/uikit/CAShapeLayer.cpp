/*
 * Paints a path as a layer's own contents. The setters hand the stored field and the new value to
 * `change` under a property name, and `renderContents` later reads those fields to drive a
 * `CGContext`. The base contents go down first, then the fill, then the stroke, so the stroke lies
 * over the fill's edge.
 */
#include "platform/uikit/CAShapeLayer.hpp"

#include "platform/uikit/CGContext.hpp"

#include <cmath>

void CAShapeLayer::setPath(CGPath path) {
    change("path", path_, std::move(path));
}

void CAShapeLayer::setFillColor(std::optional<UIColor> color) {
    change("fillColor", fillColor_, std::move(color));
}

void CAShapeLayer::setStrokeColor(std::optional<UIColor> color) {
    change("strokeColor", strokeColor_, std::move(color));
}

void CAShapeLayer::setLineWidth(CGFloat width) {
    // A rejected width leaves the old one in place; zero is accepted and turns the stroke off in
    // `renderContents`.
    if (!std::isfinite(width) || width < 0) return;
    change("lineWidth", lineWidth_, width);
}

void CAShapeLayer::setLineCap(CGLineCap cap) {
    change("lineCap", lineCap_, cap);
}

void CAShapeLayer::setLineJoin(CGLineJoin join) {
    change("lineJoin", lineJoin_, join);
}

void CAShapeLayer::setFillRule(CGPathFillRule rule) {
    change("fillRule", fillRule_, rule);
}

void CAShapeLayer::renderContents(CGContext& context) const {
    CALayer::renderContents(context);
    if (path_.isEmpty()) return;
    if (fillColor_) {
        context.setFillColor(*fillColor_);
        context.beginPath();
        context.addPath(path_);
        context.fillPath(fillRule_);
    }
    if (strokeColor_ && lineWidth_ > 0) {
        context.saveGState();
        context.setStrokeColor(*strokeColor_);
        context.setLineWidth(lineWidth_);
        context.setLineCap(lineCap_);
        context.setLineJoin(lineJoin_);
        // The path is added again because `fillPath` consumed the context's current path.
        context.beginPath();
        context.addPath(path_);
        context.strokePath();
        context.restoreGState();
    }
}
