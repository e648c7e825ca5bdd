/*
 * Wraps a path with line settings and draws it into the current graphics context. The building
 * methods change only the stored path; the drawing methods first load it into the context through
 * contextWithPath and then fill, stroke or clip. Nothing is cached between draws, so a path can be
 * edited and drawn again.
 */
#include "platform/uikit/UIBezierPath.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIKitSupport.hpp"

namespace {

// Logs a step the path refused; the steps before it stay in place.
void droppedStep(bool kept, const char* what) {
    if (!kept) platform::uikitError(std::string("bezier path: dropped ") + what + " with a non-finite point");
}

} // namespace

UIBezierPath UIBezierPath::rect(const CGRect& r) {
    UIBezierPath p;
    p.path_.addRect(r);
    return p;
}

UIBezierPath UIBezierPath::roundedRect(const CGRect& r, CGFloat cornerRadius) {
    return roundedRect(r, UIRectCornerAllCorners, CGSize{cornerRadius, cornerRadius});
}

UIBezierPath UIBezierPath::roundedRect(const CGRect& r, unsigned corners, CGSize radii) {
    UIBezierPath p;
    p.path_.addRoundedRect(r, corners, radii);
    return p;
}

UIBezierPath UIBezierPath::ovalIn(const CGRect& r) {
    UIBezierPath p;
    p.path_.addEllipse(r);
    return p;
}

UIBezierPath UIBezierPath::arc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    UIBezierPath p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

void UIBezierPath::move(CGPoint to) { droppedStep(path_.moveTo(to), "a move"); }
void UIBezierPath::addLine(CGPoint to) { droppedStep(path_.lineTo(to), "a line"); }
void UIBezierPath::addQuadCurve(CGPoint to, CGPoint c) { droppedStep(path_.quadCurveTo(c, to), "a curve"); }
void UIBezierPath::addCurve(CGPoint to, CGPoint c1, CGPoint c2) { droppedStep(path_.curveTo(c1, c2, to), "a curve"); }
void UIBezierPath::close() { path_.close(); }

void UIBezierPath::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    // An arc is judged by its effect: if the number of path elements has not grown after the call,
    // it counts as dropped.
    const std::size_t before = path_.elements().size();
    path_.addArc(center, radius, startAngle, endAngle, clockwise);
    droppedStep(path_.elements().size() != before, "an arc");
}

void UIBezierPath::apply(const CGAffineTransform& transform) {
    if (!transform.isInvertible()) {
        platform::uikitError("bezier path: dropped a singular or non-finite transform");
        return;
    }
    // Replaces the whole path with its mapped copy; the line width and other style fields are not
    // scaled.
    path_ = path_.applying(transform);
}

CGContext* UIBezierPath::contextWithPath() const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    // Starts afresh, otherwise whatever path the context still held would be drawn along with this
    // one.
    context->beginPath();
    context->addPath(path_);
    return context;
}

bool UIBezierPath::fill() const {
    CGContext* context = contextWithPath();
    if (context) context->fillPath(fillRule());
    return context != nullptr;
}

bool UIBezierPath::stroke() const {
    CGContext* context = contextWithPath();
    if (!context) return false;
    // The line settings are context state, so they are saved and restored around the stroke to
    // keep them from affecting the caller's later drawing. fill needs no such step, as it passes
    // its rule as an argument.
    context->saveGState();
    context->setLineWidth(lineWidth);
    context->setLineCap(lineCapStyle);
    context->setLineJoin(lineJoinStyle);
    context->setMiterLimit(miterLimit);
    context->strokePath();
    context->restoreGState();
    return true;
}

bool UIBezierPath::addClip() const {
    CGContext* context = contextWithPath();
    // The narrowed clip stays in force after the return, so a caller that wants it undone must
    // save the context's state before and restore it after.
    if (context) context->clip(fillRule());
    return context != nullptr;
}
