/*
 * Builds the tooltip's outline, arrow and rounded bubble in one closed path, and paints with it. A
 * draw pass takes the bubble frame, clips to the outline and fills it, then places the content:
 * text goes into the context, a view becomes a subview. The shadow takes another route, as
 * properties of the layer, so the clip does not touch it. The outline hangs on arrowTip_, which
 * has to match the frame and arrow position before drawing starts.
 */
#include "app/controls/EasyTipView.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CGPath.hpp"

#include <cmath>

namespace {

// From the path's current point towards `corner`, then round the corner with a quarter
// circle of `radius` tangent to both edges, ending on the edge towards `next`.
void roundCorner(CGPath& path, CGPoint corner, CGPoint next, CGFloat radius) {
    // The path must already have a current point on the edge leading to the corner. After an
    // earlier corner that point is the end of its arc, which still lies on the shared edge, so the
    // direction stays right.
    const CGPoint from = path.currentPoint();
    auto unit = [](CGPoint a, CGPoint b) {
        const CGFloat dx = b.x - a.x, dy = b.y - a.y;
        const CGFloat length = std::hypot(dx, dy);
        // Two equal points give a zero vector instead of a division by zero; the tangent point
        // then falls on the corner itself.
        return length > 0 ? CGPoint{dx / length, dy / length} : CGPoint{0, 0};
    };
    const CGPoint in = unit(corner, from);
    const CGPoint out = unit(corner, next);
    // With the corner at (0, 0), the path coming from (45, 0), the next point at (0, 40) and a
    // radius of 5, the arc starts at (5, 0) and ends at (0, 5).
    const CGPoint start{corner.x + in.x * radius, corner.y + in.y * radius};
    const CGPoint end{corner.x + out.x * radius, corner.y + out.y * radius};
    // A cubic Bézier with this factor stays within a tiny fraction of the circle.
    constexpr CGFloat k = 0.5522847498;
    path.lineTo(start);
    path.curveTo({start.x + (corner.x - start.x) * k, start.y + (corner.y - start.y) * k},
                 {end.x + (corner.x - end.x) * k, end.y + (corner.y - end.y) * k}, end);
}

} // namespace

// The walk goes from the tip to one end of the arrow's base, round all four corners, to the other
// end of the base and back to the tip. Each case must list the corners starting on the side of
// `first`, or the outline would cross itself.
CGPath EasyTipView::bubblePath(const CGRect& b, ArrowPosition position) const {
    const CGFloat aH = preferences_.drawing.arrowHeight;
    const CGFloat aW = preferences_.drawing.arrowWidth;
    const CGFloat r = preferences_.drawing.cornerRadius;
    const CGPoint tip = arrowTip_;
    const CGPoint topLeft{b.minX(), b.minY()}, topRight{b.maxX(), b.minY()};
    const CGPoint bottomLeft{b.minX(), b.maxY()}, bottomRight{b.maxX(), b.maxY()};
    CGPoint first, second;
    CGPoint corners[4];
    switch (position) {
    case ArrowPosition::any:
    case ArrowPosition::top:
        // The base lies on the bubble's top edge, so b.minY() has to equal tip.y + aH. A tip at
        // (50, 10) with height 5 and width 10 gives (45, 15) and (55, 15); the walk then leaves to
        // the left and comes back from the right.
        first = {tip.x - aW / 2, tip.y + aH};
        second = {tip.x + aW / 2, tip.y + aH};
        corners[0] = topLeft, corners[1] = bottomLeft, corners[2] = bottomRight, corners[3] = topRight;
        break;
    case ArrowPosition::bottom:
        first = {tip.x - aW / 2, tip.y - aH};
        second = {tip.x + aW / 2, tip.y - aH};
        corners[0] = bottomLeft, corners[1] = topLeft, corners[2] = topRight, corners[3] = bottomRight;
        break;
    case ArrowPosition::right:
        // For the side arrows height runs along x and width along y. `first` is the upper end of
        // the base, so the walk starts at the upper corner of that side.
        first = {tip.x - aH, tip.y - aW / 2};
        second = {tip.x - aH, tip.y + aW / 2};
        corners[0] = topRight, corners[1] = topLeft, corners[2] = bottomLeft, corners[3] = bottomRight;
        break;
    case ArrowPosition::left:
        first = {tip.x + aH, tip.y - aW / 2};
        second = {tip.x + aH, tip.y + aW / 2};
        corners[0] = topLeft, corners[1] = topRight, corners[2] = bottomRight, corners[3] = bottomLeft;
        break;
    }
    CGPath path;
    path.moveTo(tip);
    path.lineTo(first);
    // The last corner turns towards `second` because the arrow's base interrupts that edge; aiming
    // at corners[0] would give the same direction but has no entry to index.
    for (int i = 0; i < 4; ++i) roundCorner(path, corners[i], i < 3 ? corners[i + 1] : second, r);
    path.lineTo(second);
    path.close();
    return path;
}

void EasyTipView::drawBubble(const CGRect& bubbleFrame, ArrowPosition position, CGContext& context) {
    const CGPath path = bubblePath(bubbleFrame, position);
    context.beginPath();
    context.addPath(path);
    // Clipping uses up the current path, which is why the border adds it again. The clip also
    // outlives this method and confines the text until draw() restores the state.
    context.clip();
    context.setFillColor(preferences_.drawing.backgroundColor);
    // The fill covers the whole view and relies on the clip for its shape.
    context.fill(bounds());
    if (preferences_.hasBorder()) {
        // Under the clip only the inner half of the outline shows.
        context.beginPath();
        context.addPath(path);
        context.setStrokeColor(preferences_.drawing.borderColor);
        context.setLineWidth(preferences_.drawing.borderWidth);
        context.strokePath();
    }
}

void EasyTipView::drawShadow() {
    if (!preferences_.hasShadow()) return;
    CALayer& l = layer();
    const auto& d = preferences_.drawing;
    // Set only when different: a changed layer asks for another composite.
    if (l.masksToBounds()) l.setMasksToBounds(false);
    // The layer's colour is optional; an absent one compares unequal, so the first pass sets it.
    if (l.shadowColor() != std::optional<UIColor>(d.shadowColor)) l.setShadowColor(d.shadowColor);
    if (l.shadowOffset() != d.shadowOffset) l.setShadowOffset(d.shadowOffset);
    if (l.shadowRadius() != d.shadowRadius) l.setShadowRadius(d.shadowRadius);
    // Both sides are compared as float. An opacity such as 0.3 kept as a double would differ from
    // the layer's rounded value on every pass.
    if (l.shadowOpacity() != static_cast<float>(d.shadowOpacity)) l.setShadowOpacity(static_cast<float>(d.shadowOpacity));
}

void EasyTipView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect b = getBubbleFrame();
    context->saveGState();
    drawBubble(b, preferences_.drawing.arrowPosition, *context);
    const auto& ci = preferences_.positioning.contentInsets;
    const CGSize c = contentSize();
    // The insets only move the origin: a bubble at (10, 15) with insets of 10 puts the content at
    // (20, 25). The size is the measured content's.
    const CGRect contentRect(b.minX() + ci.left, b.minY() + ci.top, c.width, c.height);
    if (const auto* text = std::get_if<std::string>(&content_)) {
        NSTextAttributes attributes;
        attributes.font = preferences_.drawing.font;
        attributes.color = preferences_.drawing.foregroundColor;
        attributes.alignment = preferences_.drawing.textAlignment;
        attributes.lineBreakMode = NSLineBreakMode::byWordWrapping;
        context->drawText(*text, contentRect, attributes);
    } else if (const auto& view = std::get<std::shared_ptr<UIView>>(content_); view && view->superview().get() != this) {
        // Added once: adding it again would leave it where it is anyway.
        addSubview(view);
    }
    drawShadow();
    context->restoreGState();
}
