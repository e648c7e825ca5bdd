/*
 * Turns drawing calls in user coordinates into canvas calls, and keeps a stack of current
 * contexts. Path points are mapped through the transform as they are added, so a later transform
 * change does not move them; text, images and gradients instead carry the transform along.
 * Painting takes the current path, applies the state's alpha and leaves the path empty. Saves and
 * restores move the context's states and the canvas's together, and transparency layers are built
 * on that pairing.
 */
#include "platform/uikit/CGContext.hpp"

#include "platform/uikit/UIKitSupport.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Holds plain pointers without owning them, so a pushed context must outlive its pop.
std::vector<CGContext*>& contextStack() {
    static std::vector<CGContext*> stack;
    return stack;
}

} // namespace

CGContext* UIGraphicsGetCurrentContext() {
    platform::uikitRequireMainThread("UIGraphicsGetCurrentContext");
    auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back();
}

void UIGraphicsPushContext(CGContext& context) {
    platform::uikitRequireMainThread("UIGraphicsPushContext");
    contextStack().push_back(&context);
}

// Removes whichever context is on top, so pushes and pops must nest; on an empty stack it does
// nothing.
void UIGraphicsPopContext() {
    auto& stack = contextStack();
    if (!stack.empty()) stack.pop_back();
}

CGContext::CGContext(CGCanvas& canvas, CGAffineTransform base) : canvas_(canvas) {
    // Starting from an invertible transform, and accepting only invertible results in
    // `concatenate`, keeps the transform invertible throughout.
    state_.ctm = base.isInvertible() ? base : CGAffineTransform::identity();
}

void CGContext::saveGState() {
    // The current path is not part of the saved state, so a restore leaves it as it is.
    saved_.push_back(state_);
    canvas_.save();
}

void CGContext::restoreGState() {
    // Returning here keeps an unmatched restore from reaching the canvas and upsetting the
    // pairing.
    if (saved_.empty()) {
        dropped("restoreGState without a saved state");
        return;
    }
    state_ = saved_.back();
    saved_.pop_back();
    canvas_.restore();
}

void CGContext::concatenate(const CGAffineTransform& t) {
    // The new transform acts before the current one: under a scale of 2, `translateBy(5, 0)` puts
    // the user origin at device x = 10.
    const CGAffineTransform next = t.concatenating(state_.ctm);
    // The product needs its own test: two scales of 1e-4 each pass with determinant 1e-8, but
    // together they give 1e-16.
    if (!t.isInvertible() || !next.isInvertible()) {
        dropped("a singular or non-finite transform");
        return;
    }
    state_.ctm = next;
}

void CGContext::translateBy(CGFloat x, CGFloat y) { concatenate(CGAffineTransform::translation(x, y)); }
void CGContext::scaleBy(CGFloat sx, CGFloat sy) { concatenate(CGAffineTransform::scale(sx, sy)); }
void CGContext::rotate(CGFloat radians) { concatenate(CGAffineTransform::rotation(radians)); }

void CGContext::setLineWidth(CGFloat width) {
    if (!std::isfinite(width) || width < 0) {
        dropped("a negative or non-finite line width");
        return;
    }
    state_.style.lineWidth = width;
}

void CGContext::setMiterLimit(CGFloat limit) {
    if (std::isfinite(limit) && limit > 0) state_.style.miterLimit = limit;
}

void CGContext::setAlpha(CGFloat alpha) {
    state_.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : state_.alpha;
}

void CGContext::setShadow(CGSize offset, CGFloat blur, std::optional<UIColor> color) {
    if (!offset.isFinite() || !std::isfinite(blur) || blur < 0)
        return dropped("a shadow with a non-finite offset or a negative or non-finite blur");
    if (!color) state_.shadow.reset();
    else state_.shadow = CGShadow{{}, *color, offset, blur};
}

void CGContext::setBlendMode(CGBlendMode mode) {
    state_.blendMode = mode;
    // The mode goes to the canvas at once, unlike colours and alpha, which are read from the state
    // when something is painted.
    canvas_.setBlendMode(mode);
}

UIColor CGContext::painted(const UIColor& color) const {
    // The two alphas multiply, so a colour at 0.5 under a context alpha of 0.5 paints at 0.25.
    return state_.alpha >= 1 ? color : color.withAlphaComponent(color.clamped().alpha * state_.alpha);
}

CGStrokeStyle CGContext::deviceStyle() const {
    CGStrokeStyle s = state_.style;
    // One factor serves all directions: a scale of (2, 8) has determinant 16, so a width of 1
    // becomes 4 everywhere. It uses the transform in force when stroking, not when the path was
    // built.
    s.lineWidth *= state_.ctm.lengthScale();
    return s;
}

void CGContext::dropped(const char* what) {
    platform::uikitError(std::string("graphics context: dropped ") + what);
}

bool CGContext::device(CGPoint p, CGPoint& out, const char* what) {
    out = state_.ctm.apply(p);
    if (out.isFinite()) return true;
    dropped(what);
    return false;
}

void CGContext::beginPath() { path_ = CGPath(); }

void CGContext::move(CGPoint to) {
    CGPoint d;
    if (device(to, d, "a move to a non-finite point")) path_.moveTo(d);
}

void CGContext::addLine(CGPoint to) {
    CGPoint d;
    if (device(to, d, "a line to a non-finite point")) path_.lineTo(d);
}

void CGContext::addQuadCurve(CGPoint to, CGPoint control) {
    CGPoint d, c;
    // Both points are checked before the path is touched, so a dropped curve adds nothing.
    if (device(to, d, "a curve to a non-finite point") && device(control, c, "a curve with a non-finite control"))
        path_.quadCurveTo(c, d);
}

void CGContext::addCurve(CGPoint to, CGPoint control1, CGPoint control2) {
    CGPoint d, c1, c2;
    if (device(to, d, "a curve to a non-finite point") && device(control1, c1, "a curve with a non-finite control") &&
        device(control2, c2, "a curve with a non-finite control"))
        path_.curveTo(c1, c2, d);
}

void CGContext::appendArc(const CGPath& arc) {
    const CGPath mapped = arc.applying(state_.ctm);
    for (const CGPathElement& e : mapped.elements()) {
        switch (e.kind) {
        case CGPathElement::Kind::moveTo: {
            const CGPoint at = e.points[0], cur = path_.currentPoint();
            // On a path already begun, the arc's opening move becomes a joining line, which keeps
            // one continuous subpath. A gap of 1e-9 or less gets no line, avoiding a degenerate
            // segment.
            if (path_.isEmpty()) path_.moveTo(at);
            else if (std::hypot(at.x - cur.x, at.y - cur.y) > 1e-9) path_.lineTo(at);
            break;
        }
        case CGPathElement::Kind::lineTo:
            if (!path_.lineTo(e.points[0])) return dropped("an arc beyond finite range");
            break;
        case CGPathElement::Kind::curveTo:
            if (!path_.curveTo(e.points[0], e.points[1], e.points[2])) return dropped("an arc beyond finite range");
            break;
        default: break;
        }
    }
}

void CGContext::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    CGPath arc;
    arc.addArc(center, radius, startAngle, endAngle, clockwise);
    if (arc.isEmpty()) return dropped("an arc with non-finite geometry");
    // The arc starts with a line from the current point, when there is one.
    appendArc(arc);
}

void CGContext::addArc(CGPoint tangent1End, CGPoint tangent2End, CGFloat radius) {
    if (!tangent1End.isFinite() || !tangent2End.isFinite() || !std::isfinite(radius) || radius < 0)
        return dropped("a tangent arc with non-finite geometry or a negative radius");
    CGPath arc;
    if (!path_.isEmpty()) {
        // The arc is built in user space while the current path is in device space, so the current
        // point is mapped back first. `appendArc` maps it forward again.
        const auto inverse = state_.ctm.inverted();
        if (!inverse) return dropped("a tangent arc under a singular transform");
        arc.moveTo(inverse->apply(path_.currentPoint()));
    }
    arc.addArc(tangent1End, tangent2End, radius);
    appendArc(arc);
}

void CGContext::closePath() { path_.close(); }

void CGContext::addPath(const CGPath& path) {
    const CGPath mapped = path.applying(state_.ctm);
    // Every point is checked before appending, so a path is added whole or not at all.
    for (const CGPathElement& e : mapped.elements())
        for (const CGPoint& p : e.points)
            if (!p.isFinite()) {
                dropped("a path that maps to non-finite points");
                return;
            }
    path_.append(mapped);
}

void CGContext::addRect(const CGRect& rect) {
    if (!rect.isFinite()) return dropped("a non-finite rectangle");
    CGPath p;
    p.addRect(rect);
    addPath(p);
}

void CGContext::addEllipse(const CGRect& rect) {
    if (!rect.isFinite()) return dropped("a non-finite ellipse");
    CGPath p;
    p.addEllipse(rect);
    addPath(p);
}

CGPath CGContext::takePath() {
    CGPath p = std::move(path_);
    // A moved-from path has no promised contents, so it is reset explicitly to start the next path
    // empty.
    path_ = CGPath();
    return p;
}

std::optional<CGShadow> CGContext::shadowFor(const CGPath& path, CGFloat alpha) const {
    if (!state_.shadow) return std::nullopt;
    CGShadow s = *state_.shadow;
    s.path = path;
    // `alpha` is that of the colour being painted: a shadow at 0.5 under a half-transparent fill
    // comes out at 0.25.
    s.color = s.color.withAlphaComponent(s.color.clamped().alpha * alpha);
    return s;
}

void CGContext::fillPath(CGPathFillRule rule) {
    const CGPath p = takePath();
    if (p.isEmpty()) return;
    const UIColor color = painted(state_.fill);
    // The shadow goes first so that the shape covers it.
    if (auto shadow = shadowFor(p, color.clamped().alpha)) canvas_.drawShadow(*shadow);
    canvas_.fill(p, color, rule);
}

void CGContext::strokePath() {
    const CGPath p = takePath();
    if (!p.isEmpty()) canvas_.stroke(p, painted(state_.stroke), deviceStyle());
}

void CGContext::clip(CGPathFillRule rule) {
    canvas_.clip(takePath(), rule);
}

void CGContext::paintShape(const CGRect& rect, bool ellipse, bool fill) {
    // Any path under construction is discarded here. If the rectangle is then dropped as
    // non-finite, the path stays empty and the paint step draws nothing.
    beginPath();
    if (ellipse) addEllipse(rect);
    else addRect(rect);
    if (fill) fillPath();
    else strokePath();
}

void CGContext::fill(const CGRect& rect) { paintShape(rect, false, true); }
void CGContext::stroke(const CGRect& rect) { paintShape(rect, false, false); }
void CGContext::fillEllipse(const CGRect& rect) { paintShape(rect, true, true); }
void CGContext::strokeEllipse(const CGRect& rect) { paintShape(rect, true, false); }

void CGContext::clip(const CGRect& rect) {
    beginPath();
    addRect(rect);
    // A dropped rectangle leaves the path empty, and the clip then stays as it was.
    if (!path_.isEmpty()) clip();
}

void CGContext::clear(const CGRect& rect) {
    beginPath();
    addRect(rect);
    const CGPath p = takePath();
    if (!p.isEmpty()) canvas_.clear(p);
}

void CGContext::drawText(const std::string& text, const CGRect& rect, const NSTextAttributes& attributes) {
    // Text does not pass through the path checks, so its rectangle is tested here both before and
    // after mapping.
    if (!rect.isFinite() || !state_.ctm.apply(rect).isFinite()) return dropped("text in a non-finite rectangle");
    NSTextAttributes a = attributes;
    a.color = painted(a.color);
    canvas_.drawText(CGTextRun{text, rect.standardized(), state_.ctm, a});
}

void CGContext::draw(std::shared_ptr<const UIImage> image, const CGRect& rect) {
    if (!image) return;
    if (!rect.isFinite()) return dropped("an image in a non-finite rectangle");
    // An image has no single colour to fade, so a reduced alpha is applied by a canvas layer
    // around this one draw. It bypasses `layers_` and the saved states, which need no change.
    if (state_.alpha < 1) canvas_.beginTransparencyLayer(state_.alpha);
    canvas_.drawImage(CGImageDraw{std::move(image), rect.standardized(), state_.ctm});
    if (state_.alpha < 1) canvas_.endTransparencyLayer();
}

void CGContext::drawLinearGradient(const std::shared_ptr<const CGGradient>& gradient, CGPoint start, CGPoint end) {
    if (!gradient) return;
    if (!start.isFinite() || !end.isFinite() || !state_.ctm.apply(start).isFinite() || !state_.ctm.apply(end).isFinite())
        return dropped("a gradient with non-finite ends");
    // As for images, the fade comes from a layer, leaving the gradient's own colours untouched.
    if (state_.alpha < 1) canvas_.beginTransparencyLayer(state_.alpha);
    canvas_.drawLinearGradient(CGGradientDraw{gradient, start, end, state_.ctm});
    if (state_.alpha < 1) canvas_.endTransparencyLayer();
}

void CGContext::beginTransparencyLayer(CGFloat alpha) {
    const CGFloat layerAlpha = (std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0) * state_.alpha;
    // Shadow and blend mode are read before the reset below, since the shadow belongs to the
    // finished layer rather than to the drawing inside it.
    const std::optional<CGShadow> shadow = state_.shadow;
    const bool blended = state_.blendMode != CGBlendMode::normal;
    saveGState();
    canvas_.beginTransparencyLayer(layerAlpha);
    // The depth counts the save just made: with two states already saved it is 3, and the end
    // unwinds to 3, closes the layer, then restores once more to 2.
    layers_.push_back(Layer{saved_.size(), shadow});
    state_.alpha = 1;
    state_.shadow.reset();
    if (blended) setBlendMode(CGBlendMode::normal);
}

void CGContext::endTransparencyLayer() {
    if (layers_.empty()) return dropped("endTransparencyLayer without a layer");
    const Layer layer = layers_.back();
    layers_.pop_back();
    // States saved inside the layer and left open close with it.
    while (saved_.size() > layer.depth) restoreGState();
    // A fully transparent shadow would show nothing, so the layer is then closed the plain way.
    if (layer.shadow && layer.shadow->color.clamped().alpha > 0) canvas_.endTransparencyLayerWithShadow(*layer.shadow);
    else canvas_.endTransparencyLayer();
    // Undoes the save made at the beginning, bringing back the outer alpha, shadow and blend mode.
    // It follows the canvas's layer end because that save was made before the layer was opened.
    restoreGState();
}
