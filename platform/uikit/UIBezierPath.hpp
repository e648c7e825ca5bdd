#pragma once

#include "platform/uikit/CGCanvas.hpp"
#include "platform/uikit/CGPath.hpp"

class CGContext;

// A path with its own line style, filled, stroked or clipped into the current
// graphics context. Plain value; main thread for drawing.
class UIBezierPath {
public:
    UIBezierPath() = default;
    explicit UIBezierPath(CGPath path) : path_(std::move(path)) {}

    static UIBezierPath rect(const CGRect& rect);
    static UIBezierPath roundedRect(const CGRect& rect, CGFloat cornerRadius);
    static UIBezierPath roundedRect(const CGRect& rect, unsigned byRoundingCorners, CGSize cornerRadii);
    static UIBezierPath ovalIn(const CGRect& rect);
    static UIBezierPath arc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);

    // Steps with a non-finite point are dropped with a logged error.
    void move(CGPoint to);
    void addLine(CGPoint to);
    void addQuadCurve(CGPoint to, CGPoint controlPoint);
    void addCurve(CGPoint to, CGPoint controlPoint1, CGPoint controlPoint2);
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void close();
    void append(const UIBezierPath& other) { path_.append(other.path_); }
    void removeAllPoints() { path_ = CGPath(); }
    // Maps the path through `transform`; a singular or non-finite one is dropped with a log.
    void apply(const CGAffineTransform& transform);

    bool isEmpty() const noexcept { return path_.isEmpty(); }
    CGRect bounds() const noexcept { return path_.boundingBox(); }
    CGPoint currentPoint() const noexcept { return path_.currentPoint(); }
    // Containment by the path's fill rule (non-zero unless `usesEvenOddFillRule`).
    bool contains(CGPoint point) const { return path_.contains(point, fillRule()); }
    const CGPath& cgPath() const noexcept { return path_; }

    CGFloat lineWidth = 1;
    CGLineCap lineCapStyle = CGLineCap::butt;
    CGLineJoin lineJoinStyle = CGLineJoin::miter;
    CGFloat miterLimit = 10;
    bool usesEvenOddFillRule = false;

    // Draw with the current context's fill or stroke colour; each returns false (and
    // draws nothing) when there is no current context.
    bool fill() const;
    bool stroke() const;
    // Intersects the current context's clip with the path.
    bool addClip() const;

    bool operator==(const UIBezierPath&) const = default;

private:
    // The current context with its path set to this one, or null.
    CGContext* contextWithPath() const;
    CGPathFillRule fillRule() const noexcept {
        return usesEvenOddFillRule ? CGPathFillRule::evenOdd : CGPathFillRule::winding;
    }

    CGPath path_;
};
