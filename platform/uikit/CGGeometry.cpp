/*
 * Implements rectangle arithmetic that copes with negative sizes and a null rectangle. Null is
 * marked by an infinite origin, and the operations test for it first, since arithmetic on
 * infinities could give NaN or infinite edges. The rest work from the minimum and maximum edges,
 * so their results come out standardised, except from offsetBy, which keeps the signs of the size.
 */
#include "platform/uikit/CGGeometry.hpp"

#include <algorithm>
#include <limits>

CGRect CGRect::null() {
    constexpr CGFloat inf = std::numeric_limits<CGFloat>::infinity();
    return CGRect(inf, inf, 0, 0);
}

bool CGRect::isNull() const noexcept {
    return std::isinf(origin.x) || std::isinf(origin.y);
}

bool CGRect::isEmpty() const noexcept {
    return isNull() || size.width == 0 || size.height == 0;
}

CGRect CGRect::standardized() const noexcept {
    if (isNull()) return *this;
    return CGRect(minX(), minY(), width(), height());
}

CGRect CGRect::integral() const noexcept {
    if (isNull()) return *this;
    const CGFloat x0 = std::floor(minX()), y0 = std::floor(minY());
    return CGRect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
}

CGRect CGRect::insetBy(CGFloat dx, CGFloat dy) const noexcept {
    if (isNull()) return *this;
    const CGRect s = standardized();
    const CGRect r(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
    // A width of 10 inset by 6 a side would be -2, hence null; inset by 5 it is 0 wide and not
    // null.
    return (r.size.width < 0 || r.size.height < 0) ? null() : r;
}

CGRect CGRect::offsetBy(CGFloat dx, CGFloat dy) const noexcept {
    if (isNull()) return *this;
    return CGRect(origin.x + dx, origin.y + dy, size.width, size.height);
}

CGRect CGRect::intersection(const CGRect& other) const noexcept {
    if (isNull() || other.isNull()) return null();
    const CGFloat x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
    const CGFloat x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
    // The test is strict, so 0 to 10 and 10 to 20 meet in a rectangle at 10 of width 0, not in
    // null. intersects rules that case out through isEmpty.
    if (x1 < x0 || y1 < y0) return null();
    return CGRect(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGRect::unionWith(const CGRect& other) const noexcept {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    // Zero-size rectangles count too, which CGPath::boundingBox relies on to gather single points.
    const CGFloat x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
    const CGFloat x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
    return CGRect(x0, y0, x1 - x0, y1 - y0);
}

bool CGRect::contains(CGPoint p) const noexcept {
    return !isEmpty() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool CGRect::contains(const CGRect& other) const noexcept {
    // Shared edges are allowed here, unlike for a point on a maximum edge.
    return !isNull() && !other.isNull() && other.minX() >= minX() && other.maxX() <= maxX() &&
           other.minY() >= minY() && other.maxY() <= maxY();
}

bool CGRect::intersects(const CGRect& other) const noexcept {
    const CGRect i = intersection(other);
    return !i.isNull() && !i.isEmpty();
}
