#include "platform/uikit/CAShapeLayer.hpp"

#include "platform/uikit/CGContext.hpp"

#include <cmath>

void CAShapeLayer::setPath(CGPath path) {
    willChange("path");
    path_ = std::move(path);
    didChange();
}

void CAShapeLayer::setFillColor(std::optional<UIColor> color) {
    willChange("fillColor");
    fillColor_ = std::move(color);
    didChange();
}

void CAShapeLayer::setStrokeColor(std::optional<UIColor> color) {
    willChange("strokeColor");
    strokeColor_ = std::move(color);
    didChange();
}

void CAShapeLayer::setLineWidth(CGFloat width) {
    if (!std::isfinite(width) || width < 0) return;
    willChange("lineWidth");
    lineWidth_ = width;
    didChange();
}

void CAShapeLayer::setLineCap(CGLineCap cap) {
    willChange("lineCap");
    lineCap_ = cap;
    didChange();
}

void CAShapeLayer::setLineJoin(CGLineJoin join) {
    willChange("lineJoin");
    lineJoin_ = join;
    didChange();
}

void CAShapeLayer::setFillRule(CGPathFillRule rule) {
    willChange("fillRule");
    fillRule_ = rule;
    didChange();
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
        context.beginPath();
        context.addPath(path_);
        context.strokePath();
        context.restoreGState();
    }
}
