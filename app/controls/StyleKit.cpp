/*
 * Supplies the drawing steps the kits build on: a scope maps design points onto a frame, the shape
 * helpers build paths in those points, and the fill, stroke, shadow and text helpers paint them.
 * The shadow and text helpers save and restore the context's state around their changes, while the
 * plain fill and stroke leave their colour and line width set. A scope has to live until the
 * artwork is finished, because its destructor undoes the mapping.
 */
#include "app/controls/StyleKit.hpp"

#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include <algorithm>
#include <string>

namespace stylekit {

Scope::Scope(const CGRect& frame, ResizingBehavior resizing, CGSize designSize)
    : context_(UIGraphicsGetCurrentContext()) {
    if (!context_) return;
    context_->saveGState();
    resized_ = apply(resizing, CGRect(0, 0, designSize.width, designSize.height), frame);
    // Translating before scaling keeps the offset in the frame's units. If the resized rectangle
    // starts at (10, 0) and is twice the design size, the design point (109, 37) lands at (228,
    // 74).
    context_->translateBy(resized_.minX(), resized_.minY());
    context_->scaleBy(resized_.width() / designSize.width, resized_.height() / designSize.height);
    // A stretch can scale the two axes differently, but a blur has a single radius, so the smaller
    // factor is taken: 2 and 1.5 give 1.5.
    shadowScale_ = std::min(resized_.width() / designSize.width, resized_.height() / designSize.height);
}

Scope::~Scope() {
    // Restores under the same condition as the constructor saves, which keeps the two calls
    // balanced.
    if (context_) context_->restoreGState();
}

std::optional<ResizingBehavior> resizingFromRaw(int rawValue, const char* entry) {
    const std::optional<ResizingBehavior> behavior = resizingBehavior(rawValue);
    if (!behavior)
        platform::uikitError(std::string(entry) + ": resizing behaviour " + std::to_string(rawValue) +
                             " is none of 0 to 3; nothing is drawn");
    return behavior;
}

CGPath rectangle(const CGRect& rect) {
    CGPath p;
    p.addRect(rect);
    return p;
}

CGPath roundedRectangle(const CGRect& rect, CGFloat cornerRadius) {
    CGPath p;
    p.addRoundedRect(rect, UIRectCornerAllCorners, CGSize{cornerRadius, cornerRadius});
    return p;
}

CGPath ellipse(const CGRect& rect) {
    CGPath p;
    p.addEllipse(rect);
    return p;
}

CGPath triangle(CGPoint a, CGPoint b, CGPoint c) {
    CGPath p;
    p.moveTo(a);
    p.lineTo(b);
    p.lineTo(c);
    p.close();
    return p;
}

void fill(CGContext& context, const CGPath& shape, const UIColor& color) {
    context.setFillColor(color);
    context.beginPath();
    context.addPath(shape);
    context.fillPath();
}

void stroke(CGContext& context, const CGPath& shape, const UIColor& color, CGFloat lineWidth) {
    context.setStrokeColor(color);
    context.setLineWidth(lineWidth);
    context.beginPath();
    context.addPath(shape);
    context.strokePath();
}

namespace {

void setScaledShadow(CGContext& context, const Shadow& shadow, const UIColor& color, CGFloat scale) {
    context.setShadow(CGSize{shadow.offset.width * scale, shadow.offset.height * scale}, shadow.blurRadius * scale,
                      color);
}

} // namespace

void fillWithShadow(CGContext& context, const CGPath& shape, const UIColor& color, const Shadow& shadow,
                    CGFloat scale) {
    context.saveGState();
    setScaledShadow(context, shadow, shadow.color, scale);
    fill(context, shape, color);
    context.restoreGState();
}

void fillGradientWithShadow(CGContext& context, const CGPath& shape, const std::shared_ptr<const CGGradient>& gradient,
                            CGPoint start, CGPoint end, const Shadow& shadow, CGFloat scale) {
    context.saveGState();
    setScaledShadow(context, shadow, shadow.color, scale);
    // The layer is composited as one image, so the shadow comes from the clipped gradient.
    // Clipping without a layer would cut the shadow off at the shape's edge.
    context.beginTransparencyLayer();
    context.beginPath();
    context.addPath(shape);
    context.clip();
    context.drawLinearGradient(gradient, start, end);
    context.endTransparencyLayer();
    context.restoreGState();
}

void fillInnerShadow(CGContext& context, const CGPath& shape, const Shadow& shadow, CGFloat scale) {
    context.saveGState();
    context.clip(shape.boundingBox());
    context.setShadow(CGSize{0, 0}, 0, std::nullopt);
    // The colour's opacity is applied once, to the outer layer as a whole, so the work inside it
    // can use full opacity.
    context.setAlpha(shadow.color.clamped().alpha);
    context.beginTransparencyLayer();
    const UIColor opaque = shadow.color.withAlphaComponent(1);
    setScaledShadow(context, shadow, opaque, scale);
    // Source-out keeps the shape where its own offset, blurred shadow has not covered it, which
    // leaves a band along the inner edge. A translucent shadow would fail to erase the middle
    // completely, hence the opaque colour.
    context.setBlendMode(CGBlendMode::sourceOut);
    context.beginTransparencyLayer();
    fill(context, shape, opaque);
    context.endTransparencyLayer();
    context.endTransparencyLayer();
    context.restoreGState();
}

void drawTextInBox(CGContext& context, const std::string& text, const CGRect& box, const UIFont& font,
                   const UIColor& color) {
    NSTextAttributes attributes;
    attributes.font = font;
    attributes.color = color;
    attributes.alignment = NSTextAlignment::center;
    const CGFloat height = NSStringDrawing::boundingRect(text, CGSize{box.width(), 0}, attributes).height();
    context.saveGState();
    context.clip(box);
    // A text 17 high in a box 31 high starts 7 below the box's top. A text taller than the box
    // gets a negative offset and is trimmed equally above and below.
    context.drawText(text, CGRect(box.minX(), box.minY() + (box.height() - height) / 2, box.width(), height),
                     attributes);
    context.restoreGState();
}

UIFont namedFont(const std::string& name, CGFloat size) {
    return UIFont::named(name, size).value_or(UIFont::systemFont(size));
}

UIColor mixed(const UIColor& color, const UIColor& other, CGFloat fraction) {
    CGFloat r1 = 0, g1 = 0, b1 = 0, a1 = 0, r2 = 0, g2 = 0, b2 = 0, a2 = 0;
    color.getRed(r1, g1, b1, a1);
    other.getRed(r2, g2, b2, a2);
    // A fraction of 0.25 between 0.2 and 0.6 gives 0.15 + 0.15 = 0.3.
    auto mix = [fraction](CGFloat a, CGFloat b) { return a * (1 - fraction) + b * fraction; };
    return UIColor(mix(r1, r2), mix(g1, g2), mix(b1, b2), mix(a1, a2));
}

} // namespace stylekit
