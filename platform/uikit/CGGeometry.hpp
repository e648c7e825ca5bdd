#pragma once

#include <cmath>

// The geometry value types of the view layer: a coordinate, a point, a size and a
// rectangle. Rectangles may have negative sizes; the `min`/`max` accessors read the
// standardised rectangle, as the platform's do. Plain values; any thread.

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;

    static constexpr CGPoint zero() { return {}; }
    bool operator==(const CGPoint&) const = default;
    bool isFinite() const noexcept { return std::isfinite(x) && std::isfinite(y); }
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;

    static constexpr CGSize zero() { return {}; }
    bool operator==(const CGSize&) const = default;
    bool isFinite() const noexcept { return std::isfinite(width) && std::isfinite(height); }
};

// A displacement. Plain value.
struct CGVector {
    CGFloat dx = 0;
    CGFloat dy = 0;

    bool operator==(const CGVector&) const = default;
    bool isFinite() const noexcept { return std::isfinite(dx) && std::isfinite(dy); }
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    constexpr CGRect() = default;
    constexpr CGRect(CGPoint o, CGSize s) : origin(o), size(s) {}
    constexpr CGRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) : origin{x, y}, size{width, height} {}

    static constexpr CGRect zero() { return {}; }
    // The null rectangle: what an empty intersection gives.
    static CGRect null();

    bool operator==(const CGRect&) const = default;

    CGFloat width() const noexcept { return std::fabs(size.width); }
    CGFloat height() const noexcept { return std::fabs(size.height); }
    CGFloat minX() const noexcept { return size.width < 0 ? origin.x + size.width : origin.x; }
    CGFloat minY() const noexcept { return size.height < 0 ? origin.y + size.height : origin.y; }
    CGFloat maxX() const noexcept { return minX() + width(); }
    CGFloat maxY() const noexcept { return minY() + height(); }
    CGFloat midX() const noexcept { return minX() + width() / 2; }
    CGFloat midY() const noexcept { return minY() + height() / 2; }

    bool isNull() const noexcept;
    // Null or of zero area.
    bool isEmpty() const noexcept;
    bool isFinite() const noexcept { return origin.isFinite() && size.isFinite(); }

    CGRect standardized() const noexcept;
    // Smallest rectangle with whole-number edges that holds this one.
    CGRect integral() const noexcept;
    CGRect insetBy(CGFloat dx, CGFloat dy) const noexcept;
    CGRect offsetBy(CGFloat dx, CGFloat dy) const noexcept;
    CGRect intersection(const CGRect& other) const noexcept;
    // The union; a null rectangle adds nothing.
    CGRect unionWith(const CGRect& other) const noexcept;
    // Half-open containment: the minimum edges belong to the rectangle, the maximum ones do not.
    bool contains(CGPoint point) const noexcept;
    bool contains(const CGRect& other) const noexcept;
    bool intersects(const CGRect& other) const noexcept;
};
