#pragma once

#include "platform/uikit/CGAffineTransform.hpp"
#include "platform/uikit/CGGeometry.hpp"

#include <vector>

// How a path's inside is decided.
enum class CGPathFillRule : int { winding = 0, evenOdd = 1 };

// Corners of a rectangle, as a bit mask.
enum UIRectCorner : unsigned {
    UIRectCornerTopLeft = 1u << 0,
    UIRectCornerTopRight = 1u << 1,
    UIRectCornerBottomLeft = 1u << 2,
    UIRectCornerBottomRight = 1u << 3,
    UIRectCornerAllCorners = 0xFu,
};

// One step of a path.
struct CGPathElement {
    enum class Kind : int { moveTo, lineTo, quadCurveTo, curveTo, close };
    Kind kind = Kind::moveTo;
    // moveTo/lineTo: points[0]; quadCurveTo: control points[0], end points[1];
    // curveTo: controls points[0] and points[1], end points[2].
    CGPoint points[3];

    bool operator==(const CGPathElement&) const = default;
};

// A sequence of subpaths made of lines and quadratic and cubic Bézier curves. Steps
// with a non-finite point are dropped, so a path only ever holds finite geometry.
// Plain value; any thread.
class CGPath {
public:
    const std::vector<CGPathElement>& elements() const noexcept { return elements_; }
    bool isEmpty() const noexcept { return elements_.empty(); }
    // The last point added, or none-yet as (0, 0).
    CGPoint currentPoint() const noexcept { return current_; }

    // Each returns false when it dropped the step (a non-finite point, or a line or
    // curve without a current point, which starts a subpath instead as the platform does).
    bool moveTo(CGPoint p);
    bool lineTo(CGPoint p);
    bool quadCurveTo(CGPoint control, CGPoint end);
    bool curveTo(CGPoint control1, CGPoint control2, CGPoint end);
    void close();

    void addRect(const CGRect& r);
    void addEllipse(const CGRect& r);
    void addRoundedRect(const CGRect& r, unsigned corners, CGSize radii);
    // A circular arc from `startAngle` to `endAngle` (radians, y down), with a line from the
    // current point to its start.
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    // An arc of `radius` tangent to the line from the current point to `tangent1End` and
    // to the line from there to `tangent2End`, with a line from the current point to its
    // start. Without a current point it moves to `tangent1End`; where no arc fits (a zero
    // radius, coincident or collinear points) it draws a line to `tangent1End`.
    void addArc(CGPoint tangent1End, CGPoint tangent2End, CGFloat radius);
    void append(const CGPath& other);

    // The path mapped through `t` (a non-finite or singular transform leaves it unchanged).
    CGPath applying(const CGAffineTransform& t) const;

    // The box of every point of the path, control points included; null when empty.
    CGRect boundingBox() const noexcept;

    // True when `p` is inside by the rule (every subpath taken as closed).
    bool contains(CGPoint p, CGPathFillRule rule = CGPathFillRule::winding) const;

    // The path as straight segments, curves cut into `segmentsPerCurve` pieces (the
    // containment test and stroke outlines use it).
    std::vector<std::vector<CGPoint>> flattened(int segmentsPerCurve = 16) const;

    bool operator==(const CGPath&) const = default;

private:
    std::vector<CGPathElement> elements_;
    CGPoint current_;
    CGPoint subpathStart_;
    bool hasCurrent_ = false;
};
