/*
 * Builds, combines and inverts affine transforms as plain values. The combining methods go through
 * `concatenating`, where the left operand acts on a point first, and `inverted` relies on
 * `isInvertible` before dividing by the determinant.
 */
#include "platform/uikit/CGAffineTransform.hpp"

#include <algorithm>
#include <cmath>

CGAffineTransform CGAffineTransform::rotation(CGFloat radians) {
    const CGFloat cs = std::cos(radians), sn = std::sin(radians);
    // With row vectors, a quarter turn sends (1, 0) to (0, 1).
    return {cs, sn, -sn, cs, 0, 0};
}

bool CGAffineTransform::isFinite() const noexcept {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
           std::isfinite(ty);
}

bool CGAffineTransform::isInvertible() const noexcept {
    const CGFloat det = determinant();
    // Finite entries can still overflow in the products, so the determinant is checked too. The
    // limit is absolute: a uniform scale of 1e-7 gives 1e-14 and counts as singular.
    return isFinite() && std::isfinite(det) && std::fabs(det) > 1e-12;
}

CGAffineTransform CGAffineTransform::concatenating(const CGAffineTransform& t) const noexcept {
    return {a * t.a + b * t.c,           a * t.b + b * t.d,           c * t.a + d * t.c,
            c * t.b + d * t.d,           tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

CGAffineTransform CGAffineTransform::translatedBy(CGFloat x, CGFloat y) const noexcept {
    // The new step acts before the existing transform: scale 2 with `translatedBy(3, 0)` sends x =
    // 1 to 4, then 8.
    return translation(x, y).concatenating(*this);
}

CGAffineTransform CGAffineTransform::scaledBy(CGFloat sx, CGFloat sy) const noexcept {
    return scale(sx, sy).concatenating(*this);
}

CGAffineTransform CGAffineTransform::rotated(CGFloat radians) const noexcept {
    return rotation(radians).concatenating(*this);
}

std::optional<CGAffineTransform> CGAffineTransform::inverted() const noexcept {
    if (!isInvertible()) return std::nullopt;
    const CGFloat det = determinant();
    const CGFloat ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset is undone through the inverted linear part: scale 2 with tx = 6 gives 0.5 and -3,
    // so 8 returns to 1.
    return CGAffineTransform{ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

CGRect CGAffineTransform::apply(const CGRect& r) const noexcept {
    if (r.isNull()) return r;
    // Rotation or a flip can make any corner the extreme one, so all four are mapped.
    const CGPoint p[4] = {apply(CGPoint{r.minX(), r.minY()}), apply(CGPoint{r.maxX(), r.minY()}),
                          apply(CGPoint{r.minX(), r.maxY()}), apply(CGPoint{r.maxX(), r.maxY()})};
    CGFloat x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const CGPoint& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return CGRect(x0, y0, x1 - x0, y1 - y0);
}

CGFloat CGAffineTransform::lengthScale() const noexcept {
    return std::sqrt(std::fabs(determinant()));
}
