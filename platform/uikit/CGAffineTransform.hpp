#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <optional>

// A 2-D affine transform in the platform's row-vector form: a point (x, y) maps to
// (a·x + c·y + tx, b·x + d·y + ty). Plain value; any thread.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr CGAffineTransform identity() { return {}; }
    static CGAffineTransform translation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
    static CGAffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    static CGAffineTransform rotation(CGFloat radians);

    bool operator==(const CGAffineTransform&) const = default;
    bool isIdentity() const noexcept { return *this == identity(); }
    bool isFinite() const noexcept;
    CGFloat determinant() const noexcept { return a * d - b * c; }
    // Finite with a determinant far enough from zero to be inverted.
    bool isInvertible() const noexcept;

    // This transform followed by `then`.
    CGAffineTransform concatenating(const CGAffineTransform& then) const noexcept;
    CGAffineTransform translatedBy(CGFloat x, CGFloat y) const noexcept;
    CGAffineTransform scaledBy(CGFloat sx, CGFloat sy) const noexcept;
    CGAffineTransform rotated(CGFloat radians) const noexcept;
    // The inverse, or none for a singular or non-finite transform.
    std::optional<CGAffineTransform> inverted() const noexcept;

    CGPoint apply(CGPoint p) const noexcept { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    CGSize applyToSize(CGSize s) const noexcept { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    CGRect apply(const CGRect& r) const noexcept;
    // The factor by which the transform scales lengths on average (root of the determinant's size).
    CGFloat lengthScale() const noexcept;
};
