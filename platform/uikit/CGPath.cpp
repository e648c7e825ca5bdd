/*
 * Builds paths out of moves, lines, curves and closes, and answers geometric questions about them.
 * Every shape goes through moveTo, lineTo, curveTo and close, which append to elements_ and keep
 * current_, subpathStart_ and hasCurrent_ in step with it. They turn away points that are not
 * finite before changing any state. Hit testing works on the polygons that flattened makes, while
 * boundingBox reads the stored points directly.
 */
#include "platform/uikit/CGPath.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The distance of the control points of a quarter circle of radius 1 made of one cubic curve.
constexpr CGFloat kQuarterArc = 0.5522847498307936;

} // namespace

bool CGPath::moveTo(CGPoint p) {
    if (!p.isFinite()) return false;
    elements_.push_back({CGPathElement::Kind::moveTo, {p, {}, {}}});
    current_ = subpathStart_ = p;
    hasCurrent_ = true;
    return true;
}

bool CGPath::lineTo(CGPoint p) {
    if (!p.isFinite()) return false;
    // With no current point the line has no start, so it becomes a move; the first element of a
    // path built here is thus a moveTo.
    if (!hasCurrent_) return moveTo(p);
    elements_.push_back({CGPathElement::Kind::lineTo, {p, {}, {}}});
    current_ = p;
    return true;
}

bool CGPath::quadCurveTo(CGPoint control, CGPoint end) {
    if (!control.isFinite() || !end.isFinite()) return false;
    // The curve starts at its own control point when nothing came before it; curveTo does the same
    // with c1.
    if (!hasCurrent_) moveTo(control);
    elements_.push_back({CGPathElement::Kind::quadCurveTo, {control, end, {}}});
    current_ = end;
    return true;
}

bool CGPath::curveTo(CGPoint c1, CGPoint c2, CGPoint end) {
    if (!c1.isFinite() || !c2.isFinite() || !end.isFinite()) return false;
    if (!hasCurrent_) moveTo(c1);
    elements_.push_back({CGPathElement::Kind::curveTo, {c1, c2, end}});
    current_ = end;
    return true;
}

void CGPath::close() {
    // A second close in a row, or one on an empty path, adds nothing.
    if (!hasCurrent_ || elements_.empty() || elements_.back().kind == CGPathElement::Kind::close) return;
    elements_.push_back({CGPathElement::Kind::close, {}});
    // hasCurrent_ stays true, so drawing can go on from the start of the closed subpath without a
    // new move.
    current_ = subpathStart_;
}

void CGPath::addRect(const CGRect& r) {
    if (r.isNull() || !r.isFinite()) return;
    // Standardising first gives the corners the same order whatever the signs of the size, so the
    // direction, which the winding rule depends on, does not flip.
    const CGRect s = r.standardized();
    moveTo({s.minX(), s.minY()});
    lineTo({s.maxX(), s.minY()});
    lineTo({s.maxX(), s.maxY()});
    lineTo({s.minX(), s.maxY()});
    close();
}

void CGPath::addEllipse(const CGRect& r) {
    if (r.isNull() || !r.isFinite()) return;
    const CGRect s = r.standardized();
    const CGFloat rx = s.width() / 2, ry = s.height() / 2, cx = s.midX(), cy = s.midY();
    const CGFloat kx = rx * kQuarterArc, ky = ry * kQuarterArc;
    // Four quarter curves run from the rightmost point through the bottom, left and top, with y
    // pointing down. For a 100 by 50 rectangle at the origin, the first goes from (100, 25) to
    // (50, 50) with control points near (100, 38.8) and (77.6, 50).
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    close();
}

void CGPath::addRoundedRect(const CGRect& r, unsigned corners, CGSize radii) {
    if (r.isNull() || !r.isFinite() || !radii.isFinite()) return;
    const CGRect s = r.standardized();
    // Each radius is held to half its side, so neighbouring corners can meet but not overlap:
    // radii of 30 by 30 in a 100 by 40 rectangle become 30 by 20.
    const CGFloat rx = std::clamp(radii.width, 0.0, s.width() / 2);
    const CGFloat ry = std::clamp(radii.height, 0.0, s.height() / 2);
    if (rx <= 0 || ry <= 0 || (corners & UIRectCornerAllCorners) == 0) {
        addRect(s);
        return;
    }
    // Here the control distances are measured from the rectangle's corner, not from the tangent
    // point, hence 1 - kQuarterArc: a radius of 10 gives about 4.48.
    const CGFloat kx = rx * (1 - kQuarterArc), ky = ry * (1 - kQuarterArc);
    const CGFloat x0 = s.minX(), y0 = s.minY(), x1 = s.maxX(), y1 = s.maxY();
    // Clockwise on screen from the top-left corner.
    if (corners & UIRectCornerTopLeft) moveTo({x0, y0 + ry}), curveTo({x0, y0 + ky}, {x0 + kx, y0}, {x0 + rx, y0});
    else moveTo({x0, y0});
    if (corners & UIRectCornerTopRight)
        lineTo({x1 - rx, y0}), curveTo({x1 - kx, y0}, {x1, y0 + ky}, {x1, y0 + ry});
    else lineTo({x1, y0});
    if (corners & UIRectCornerBottomRight)
        lineTo({x1, y1 - ry}), curveTo({x1, y1 - ky}, {x1 - kx, y1}, {x1 - rx, y1});
    else lineTo({x1, y1});
    if (corners & UIRectCornerBottomLeft)
        lineTo({x0 + rx, y1}), curveTo({x0 + kx, y1}, {x0, y1 - ky}, {x0, y1 - ry});
    else lineTo({x0, y1});
    // Draws the left side, from the bottom-left corner back to where the top-left one began.
    close();
}

void CGPath::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    if (!center.isFinite() || !std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return;
    constexpr CGFloat twoPi = 2 * std::numbers::pi;
    CGFloat sweep = endAngle - startAngle;
    // Clockwise on screen means growing angles with y pointing down.
    if (clockwise) {
        // Brings a sweep of the wrong sign round to the asked direction: from 3π/2 to 0 clockwise
        // is -3π/2, which becomes π/2. The other branch mirrors this.
        if (sweep < 0) sweep = std::fmod(sweep, twoPi) + twoPi;
        // Tests the angles as given, so a turn or more is drawn as exactly one full circle.
        if (endAngle - startAngle >= twoPi) sweep = twoPi;
    } else {
        if (sweep > 0) sweep = std::fmod(sweep, twoPi) - twoPi;
        if (startAngle - endAngle >= twoPi) sweep = -twoPi;
    }
    const CGPoint start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    // An arc joins on to an open path with a straight line from the current point.
    if (hasCurrent_) lineTo(start);
    else moveTo(start);
    // Each piece spans at most a quarter turn, so there are at most four. The small subtraction
    // keeps rounding from adding a piece: a half circle stays at 2 even if the quotient lands just
    // above it. A zero sweep still gives one piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const CGFloat step = sweep / pieces;
    // Control distance for a radius of 1; for a quarter turn it comes to about 0.5523, matching
    // kQuarterArc. It carries the sign of step, so the same control point formulas serve both
    // directions.
    const CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
    CGFloat a = startAngle;
    for (int i = 0; i < pieces; ++i) {
        const CGFloat b = a + step;
        const CGPoint p0{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
        const CGPoint p3{center.x + radius * std::cos(b), center.y + radius * std::sin(b)};
        // (-sin a, cos a) is the tangent at angle a: c1 lies forward along it from p0, and c2
        // backward along the tangent at p3.
        const CGPoint c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
        const CGPoint c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
        curveTo(c1, c2, p3);
        a = b;
    }
}

// Rounds the corner at tangent1End between the line from the current point and the line on to
// tangent2End. From (0, 0) with corner (10, 0), second end (10, 10) and radius 2, the arc runs
// from (8, 0) to (10, 2) around (8, 2).
void CGPath::addArc(CGPoint tangent1End, CGPoint tangent2End, CGFloat radius) {
    if (!tangent1End.isFinite() || !tangent2End.isFinite() || !std::isfinite(radius) || radius < 0) return;
    if (!hasCurrent_) {
        moveTo(tangent1End);
        return;
    }
    const CGPoint corner = tangent1End;
    const double ax = current_.x - corner.x, ay = current_.y - corner.y;
    const double bx = tangent2End.x - corner.x, by = tangent2End.y - corner.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    // With no radius, a side of no length or all points on one line there is no corner to round,
    // and the divisions below could be by zero. The cross product is compared relative to la * lb,
    // so the test does not depend on the path's scale.
    if (radius == 0 || la == 0 || lb == 0 || std::fabs(ax * by - ay * bx) <= 1e-12 * la * lb) {
        lineTo(corner);
        return;
    }
    // The angle between the two lines at the corner, the tangent points at distance d
    // from it, and the centre on the bisector.
    const double theta = std::acos(std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0));
    const double d = radius / std::tan(theta / 2);
    const CGPoint start{corner.x + ax / la * d, corner.y + ay / la * d};
    const CGPoint end{corner.x + bx / lb * d, corner.y + by / lb * d};
    // The sum of the two unit vectors points along the bisector; the centre lies h along it from
    // the corner.
    const double ux = ax / la + bx / lb, uy = ay / la + by / lb, lu = std::hypot(ux, uy);
    const double h = radius / std::sin(theta / 2);
    const CGPoint center{corner.x + ux / lu * h, corner.y + uy / lu * h};
    const double a0 = std::atan2(start.y - center.y, start.x - center.x);
    double sweep = std::atan2(end.y - center.y, end.x - center.x) - a0;
    // atan2 can jump by a full turn, so the sweep is folded back to the short way round, between
    // -π and π.
    if (sweep > std::numbers::pi) sweep -= 2 * std::numbers::pi;
    if (sweep < -std::numbers::pi) sweep += 2 * std::numbers::pi;
    // The flag follows the sign of the sweep, so the other addArc takes the angles without
    // wrapping them; it also draws the line from the current point to the arc's start.
    addArc(center, radius, a0, a0 + sweep, sweep > 0);
}

// Replays the elements through the builders, so the current point and subpath start end up where
// `other` left them. `other` must not be this path, as the loop walks its elements while the
// builders append.
void CGPath::append(const CGPath& other) {
    for (const CGPathElement& e : other.elements_) {
        switch (e.kind) {
        case CGPathElement::Kind::moveTo: moveTo(e.points[0]); break;
        case CGPathElement::Kind::lineTo: lineTo(e.points[0]); break;
        case CGPathElement::Kind::quadCurveTo: quadCurveTo(e.points[0], e.points[1]); break;
        case CGPathElement::Kind::curveTo: curveTo(e.points[0], e.points[1], e.points[2]); break;
        case CGPathElement::Kind::close: close(); break;
        }
    }
}

CGPath CGPath::applying(const CGAffineTransform& t) const {
    // A transform that is not finite would put such points into the path, so an unchanged copy is
    // returned instead.
    if (!t.isFinite()) return *this;
    CGPath out = *this;
    for (CGPathElement& e : out.elements_)
        for (CGPoint& p : e.points) p = t.apply(p);
    // The builder state moves with the elements, so further lines and closes on the copy continue
    // in the mapped space.
    out.current_ = t.apply(current_);
    out.subpathStart_ = t.apply(subpathStart_);
    return out;
}

// Control points are included, so the box holds the curve but can be larger: a quadratic from (0,
// 0) to (10, 0) with control (5, 10) reaches y 5, yet the box reaches 10. A path without elements
// gives null.
CGRect CGPath::boundingBox() const noexcept {
    CGRect box = CGRect::null();
    auto add = [&](CGPoint p) { box = box.unionWith(CGRect(p.x, p.y, 0, 0)); };
    for (const CGPathElement& e : elements_) {
        switch (e.kind) {
        case CGPathElement::Kind::moveTo:
        case CGPathElement::Kind::lineTo: add(e.points[0]); break;
        case CGPathElement::Kind::quadCurveTo: add(e.points[0]), add(e.points[1]); break;
        case CGPathElement::Kind::curveTo: add(e.points[0]), add(e.points[1]), add(e.points[2]); break;
        case CGPathElement::Kind::close: break;
        }
    }
    return box;
}

std::vector<std::vector<CGPoint>> CGPath::flattened(int segmentsPerCurve) const {
    std::vector<std::vector<CGPoint>> polys;
    CGPoint cur{};
    for (const CGPathElement& e : elements_) {
        switch (e.kind) {
        case CGPathElement::Kind::moveTo:
            polys.push_back({e.points[0]});
            cur = e.points[0];
            break;
        case CGPathElement::Kind::lineTo:
            if (polys.empty()) polys.push_back({cur});
            polys.back().push_back(e.points[0]);
            cur = e.points[0];
            break;
        case CGPathElement::Kind::quadCurveTo:
        case CGPathElement::Kind::curveTo: {
            if (polys.empty()) polys.push_back({cur});
            const bool quad = e.kind == CGPathElement::Kind::quadCurveTo;
            const CGPoint p0 = cur;
            // A quadratic curve raised to a cubic one.
            const CGPoint c1 = quad ? CGPoint{p0.x + 2.0 / 3 * (e.points[0].x - p0.x), p0.y + 2.0 / 3 * (e.points[0].y - p0.y)}
                                    : e.points[0];
            const CGPoint p3 = quad ? e.points[1] : e.points[2];
            const CGPoint c2 = quad ? CGPoint{p3.x + 2.0 / 3 * (e.points[0].x - p3.x), p3.y + 2.0 / 3 * (e.points[0].y - p3.y)}
                                    : e.points[1];
            // i starts at 1, leaving out the start point p0; the last step has t = 1 and lands on
            // p3. More segments follow the curve more closely at the cost of more points.
            for (int i = 1; i <= segmentsPerCurve; ++i) {
                const CGFloat t = static_cast<CGFloat>(i) / segmentsPerCurve, u = 1 - t;
                polys.back().push_back({u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
                                        u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y});
            }
            cur = p3;
            break;
        }
        case CGPathElement::Kind::close:
            if (!polys.empty()) cur = polys.back().front();
            break;
        }
    }
    return polys;
}

bool CGPath::contains(CGPoint p, CGPathFillRule rule) const {
    if (!p.isFinite()) return false;
    int winding = 0, crossings = 0;
    for (const auto& poly : flattened()) {
        const std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The index wraps round, so an open subpath is tested as if closed by a straight line.
            const CGPoint a = poly[i], b = poly[(i + 1) % n];
            // Casts a ray towards growing x. Counting an end at p.y on one side only means a
            // vertex on the ray is not counted twice by edges passing through it, and level edges
            // are skipped, so the division below is never by zero.
            if ((a.y <= p.y) != (b.y <= p.y)) {
                const CGFloat x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
                if (x > p.x) {
                    winding += b.y > a.y ? 1 : -1;
                    ++crossings;
                }
            }
        }
    }
    // Two nested squares drawn in the same direction give a point in the inner one a winding of 2
    // and 2 crossings: inside by the winding rule, outside by the other.
    return rule == CGPathFillRule::winding ? winding != 0 : (crossings % 2) == 1;
}
