/*
 * Turns path, text, image, shadow, gradient and layer requests into cairo calls on one context,
 * cr_, over a surface it keeps referenced. Shapes go through setPath and setSource, which load the
 * context's path and source before a fill, stroke or clip. Layers stack in groups_: each is pushed
 * as a cairo group, may receive a mask through beginMask and endMask, and is composited when it
 * ends, so begin and end calls must nest. Shadows are rendered as alpha-only images, box-blurred
 * in memory and painted as masks. Drawing steps finish in check, which replaces a context that has
 * failed.
 */
#include "platform/uikit/CairoCanvas.hpp"

#include "platform/uikit/CGGradient.hpp"
#include "platform/uikit/PangoText.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Both sides use x' = a*x + c*y + tx and y' = b*x + d*y + ty, so the fields pass in the same
// order.
cairo_matrix_t cairoMatrix(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// One pass of a box blur of `radius` pixels over an 8-bit alpha image, along rows
// (`step` 1) or columns (`step` stride).
void boxBlur(unsigned char* data, int count, int lines, int step, int lineStep, int radius) {
    // Results overwrite the image in place, so each line is copied first; the running sum still
    // needs the original values behind it.
    std::vector<unsigned char> line(static_cast<std::size_t>(count));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        unsigned char* base = data + l * lineStep;
        for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = base[i * step];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < count) sum += line[static_cast<std::size_t>(i)];
        for (int i = 0; i < count; ++i) {
            base[i * step] = static_cast<unsigned char>(sum / window);
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
            if (in < count) sum += line[static_cast<std::size_t>(in)];
        }
    }
}

// The box radii of three passes whose variances add up to sigma squared (the widths
// are the two odd numbers around the ideal width).
std::array<int, 3> boxRadii(double sigma) {
    // The negated test also sends NaN here; zero radii mean no blur.
    if (!(sigma > 0)) return {0, 0, 0};
    const double ideal = std::sqrt(4 * sigma * sigma + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // A box needs an odd width to be centred on its pixel, so lower is made odd and the other
    // width is lower + 2.
    if (lower % 2 == 0) --lower;
    // Solves for how many passes take the narrower box. For sigma 2 the ideal width is about 4.12,
    // lower is 3 and m is 1.5, rounded to 2: widths 3, 3, 5 and radii 1, 1, 2.
    const double m = (12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
    const int passesLower = static_cast<int>(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i) radii[static_cast<std::size_t>(i)] = ((i < passesLower ? lower : lower + 2) - 1) / 2;
    return radii;
}

} // namespace

CairoCanvas::CairoCanvas(cairo_surface_t* surface) : surface_(cairo_surface_reference(surface)), cr_(cairo_create(surface)) {}

// Layers still open are popped and their masks freed before the context goes; the flush then
// completes pending drawing while the surface reference is still held.
CairoCanvas::~CairoCanvas() {
    for (Group& g : groups_) {
        cairo_pattern_destroy(cairo_pop_group(cr_));
        if (g.mask) cairo_pattern_destroy(g.mask);
    }
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
}

// A cairo context keeps its first error and ignores later drawing, so it has to be replaced. The
// new one starts without the old transform, clip, saved states or groups; clearing groups_ and
// depth_ lets the end and restore calls that belonged to them return early. A pointer obtained
// earlier from cairo() must not be used after this.
void CairoCanvas::check(const char* step) {
    const cairo_status_t status = cairo_status(cr_);
    if (status == CAIRO_STATUS_SUCCESS) return;
    uikitError(std::string("cairo canvas: ") + step + " failed (" + cairo_status_to_string(status) +
               "); the rest of the frame draws on a fresh context");
    cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
    for (Group& g : groups_)
        if (g.mask) cairo_pattern_destroy(g.mask);
    groups_.clear();
    depth_ = 0;
}

void CairoCanvas::save() {
    cairo_save(cr_);
    ++depth_;
    check("save");
}

void CairoCanvas::restore() {
    // An unmatched cairo_restore would put the context into its error state, so extra calls are
    // ignored.
    if (depth_ == 0) return;
    cairo_restore(cr_);
    --depth_;
    check("restore");
}

void CairoCanvas::setPath(const CGPath& path) {
    cairo_new_path(cr_);
    // Tracks the current point for quadratic curves, which need their start point to be converted.
    CGPoint cur{};
    for (const CGPathElement& e : path.elements()) {
        switch (e.kind) {
        case CGPathElement::Kind::moveTo:
            cairo_move_to(cr_, e.points[0].x, e.points[0].y);
            cur = e.points[0];
            break;
        case CGPathElement::Kind::lineTo:
            cairo_line_to(cr_, e.points[0].x, e.points[0].y);
            cur = e.points[0];
            break;
        case CGPathElement::Kind::quadCurveTo: {
            const CGPoint c = e.points[0], p = e.points[1];
            // Cairo has only cubic curves. Moving each end two thirds of the way to the quadratic
            // control gives the same curve: from (0, 0) with control (3, 3) to (6, 0), the cubic
            // controls are (2, 2) and (4, 2).
            cairo_curve_to(cr_, cur.x + 2.0 / 3 * (c.x - cur.x), cur.y + 2.0 / 3 * (c.y - cur.y),
                           p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
            cur = p;
            break;
        }
        case CGPathElement::Kind::curveTo:
            cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            cur = e.points[2];
            break;
        case CGPathElement::Kind::close: {
            cairo_close_path(cr_);
            double x = 0, y = 0;
            // Closing moves cairo's current point back to the subpath's start, from which a
            // following curve continues.
            cairo_get_current_point(cr_, &x, &y);
            cur = {x, y};
            break;
        }
        }
    }
}

void CairoCanvas::setSource(const UIColor& color) {
    if (color.isPattern() && color.pattern()) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(color.pattern()->surface());
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr_, pattern);
        // The context holds its own reference to the source, so this drops just the one from
        // creation.
        cairo_pattern_destroy(pattern);
        return;
    }
    const UIColor::RGBA c = color.clamped();
    // A pattern colour that has no image paints fully transparent.
    cairo_set_source_rgba(cr_, c.red, c.green, c.blue, color.isPattern() ? 0 : c.alpha);
}

void CairoCanvas::clip(const CGPath& path, CGPathFillRule rule) {
    setPath(path);
    cairo_set_fill_rule(cr_, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Intersects with the clip already in force and consumes the path; the area can grow again
    // only through restore.
    cairo_clip(cr_);
    check("clip");
}

void CairoCanvas::fill(const CGPath& path, const UIColor& color, CGPathFillRule rule) {
    setPath(path);
    setSource(color);
    cairo_set_fill_rule(cr_, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER) {
        cairo_fill(cr_);
    } else {
        // A blended fill changes only the shape's own area, as the platform's does;
        // cairo's other operators would also clear everything outside it.
        cairo_save(cr_);
        cairo_clip(cr_);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }
    check("fill");
}

void CairoCanvas::stroke(const CGPath& path, const UIColor& color, const CGStrokeStyle& style) {
    setPath(path);
    setSource(color);
    cairo_set_line_width(cr_, style.lineWidth);
    cairo_set_line_cap(cr_, style.lineCap == CGLineCap::round    ? CAIRO_LINE_CAP_ROUND
                            : style.lineCap == CGLineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                                 : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, style.lineJoin == CGLineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                             : style.lineJoin == CGLineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                   : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, style.miterLimit);
    cairo_stroke(cr_);
    check("stroke");
}

void CairoCanvas::clear(const CGPath& path) {
    // Keeps the CLEAR operator from leaking into later drawing.
    cairo_save(cr_);
    setPath(path);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
    check("clear");
}

void CairoCanvas::drawText(const CGTextRun& run) {
    cairo_save(cr_);
    const cairo_matrix_t m = cairoMatrix(run.transform);
    // Replaces the current matrix instead of multiplying into it, so the run's transform must be
    // the complete one; the clip stays in force.
    cairo_set_matrix(cr_, &m);
    auto layout = run.attributed ? makeTextLayout(*run.attributed, run.rect.width())
                                 : makeTextLayout(run.text, run.attributes, run.rect.width());
    // Text that fits its rectangle needs no clip (a clip makes cairo draw glyphs the slow way).
    const CGFloat dx = alignedOffset(layout.get(), run.rect.width());
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout.get(), &ink, nullptr);
    // Ink can overhang the layout box. In a rectangle 100 wide, ink 95 wide shifted by a dx of 10
    // ends at 105 and gets clipped.
    if (ink.x + dx < 0 || ink.y < 0 || ink.x + dx + ink.width > run.rect.width() || ink.y + ink.height > run.rect.height()) {
        cairo_rectangle(cr_, run.rect.minX(), run.rect.minY(), run.rect.width(), run.rect.height());
        cairo_clip(cr_);
    }
    setSource(run.attributes.color);
    cairo_move_to(cr_, run.rect.minX() + dx, run.rect.minY());
    showTextLayout(cr_, layout.get());
    cairo_restore(cr_);
    check("text");
}

void CairoCanvas::drawImage(const CGImageDraw& draw) {
    // An empty rectangle would also give a zero scale, which cairo reports as an invalid matrix.
    if (!draw.image || draw.rect.isEmpty()) return;
    const CGSize size = draw.image->size();
    cairo_save(cr_);
    const cairo_matrix_t m = cairoMatrix(draw.transform);
    cairo_set_matrix(cr_, &m);
    cairo_translate(cr_, draw.rect.minX(), draw.rect.minY());
    // From here one unit is one unit of the image's size: a 50 by 50 image in a 100 by 25
    // rectangle scales by 2 and 0.5.
    cairo_scale(cr_, draw.rect.width() / size.width, draw.rect.height() / size.height);
    cairo_set_source_surface(cr_, draw.image->surface(), 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr_, 0, 0, size.width, size.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
    check("image");
}

void CairoCanvas::maskBlurredShadow(cairo_surface_t* alpha, const CGRect& area, const CGShadow& shadow) {
    // Three box passes approximate a gaussian of sigma = blur / 2.
    const std::array<int, 3> radii = boxRadii(shadow.blurRadius / 2);
    // The pixels are edited directly: callers flush the surface beforehand, and marking it dirty
    // afterwards tells cairo to read them again. Swapping the counts and steps turns the row pass
    // into a column pass.
    const int w = cairo_image_surface_get_width(alpha), h = cairo_image_surface_get_height(alpha);
    unsigned char* data = cairo_image_surface_get_data(alpha);
    const int stride = cairo_image_surface_get_stride(alpha);
    for (int radius : radii) {
        if (radius <= 0) continue;
        boxBlur(data, w, h, 1, stride, radius);
        boxBlur(data, h, w, stride, 1, radius);
    }
    cairo_surface_mark_dirty(alpha);
    setSource(shadow.color);
    cairo_mask_surface(cr_, alpha, area.minX() + shadow.offset.width, area.minY() + shadow.offset.height);
}

cairo_surface_t* CairoCanvas::shadowSurface(const CGRect& box, CGFloat blurRadius, CGRect& area) {
    if (box.isNull() || !std::isfinite(blurRadius) || blurRadius < 0 || blurRadius > 1024) return nullptr;
    // The padding leaves room for the blur to spread: a radius of 10 gives 17 pixels per side,
    // while its three passes reach 4 + 4 + 5 = 13.
    const CGFloat pad = std::ceil(1.5 * blurRadius) + 2;
    area = box.insetBy(-pad, -pad).integral();
    if (!area.isFinite() || area.width() > 8192 || area.height() > 8192 || area.isEmpty()) return nullptr;
    return cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(area.width()), static_cast<int>(area.height()));
}

void CairoCanvas::drawShadow(const CGShadow& shadow) {
    CGRect area;
    cairo_surface_t* alpha = shadowSurface(shadow.path.boundingBox(), shadow.blurRadius, area);
    if (!alpha) return;
    cairo_t* shape = cairo_create(alpha);
    cairo_translate(shape, -area.minX(), -area.minY());
    // setPath writes to cr_, so the shadow's context takes its place for that one call and is
    // swapped back before anything else uses cr_.
    std::swap(cr_, shape);
    setPath(shadow.path);
    std::swap(cr_, shape);
    cairo_fill(shape);
    cairo_destroy(shape);
    cairo_surface_flush(alpha);
    maskBlurredShadow(alpha, area, shadow);
    cairo_surface_destroy(alpha);
    check("shadow");
}

void CairoCanvas::beginTransparencyLayer(CGFloat alpha) {
    cairo_push_group(cr_);
    // The alpha waits here until the layer ends, since it applies to the finished layer as a
    // whole.
    groups_.push_back({alpha, nullptr});
    check("transparency layer");
}

// The caller must have checked that groups_ is not empty, and has to destroy the returned pattern.
// A mask is applied by redrawing the content through the mask's alpha in a second, temporary
// group.
cairo_pattern_t* CairoCanvas::popLayer(CGFloat& alpha) {
    const Group g = groups_.back();
    groups_.pop_back();
    alpha = g.alpha;
    cairo_pattern_t* content = cairo_pop_group(cr_);
    if (g.mask) {
        cairo_push_group(cr_);
        cairo_set_source(cr_, content);
        cairo_mask(cr_, g.mask);
        cairo_pattern_destroy(content);
        content = cairo_pop_group(cr_);
        cairo_pattern_destroy(g.mask);
    }
    return content;
}

void CairoCanvas::endTransparencyLayer() {
    if (groups_.empty()) return;
    CGFloat alpha = 1;
    cairo_pattern_t* content = popLayer(alpha);
    cairo_set_source(cr_, content);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_pattern_destroy(content);
    check("transparency layer");
}

void CairoCanvas::endTransparencyLayerWithShadow(const CGShadow& shadow) {
    if (groups_.empty()) return;
    CGFloat alpha = 1;
    cairo_pattern_t* content = popLayer(alpha);
    // The layer's content lies within the clip it was drawn under, which is the clip now.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    CGRect area;
    cairo_surface_t* mask = shadowSurface(CGRect(x1, y1, x2 - x1, y2 - y1), shadow.blurRadius, area);
    // Without a shadow surface the content is still painted below, just with no shadow.
    if (mask) {
        cairo_t* shape = cairo_create(mask);
        cairo_translate(shape, -area.minX(), -area.minY());
        // The target stores alpha only, so the content's colours drop out and its silhouette
        // remains.
        cairo_set_source(shape, content);
        cairo_paint(shape);
        cairo_destroy(shape);
        cairo_surface_flush(mask);
        CGShadow faded = shadow;
        // The shadow fades with its layer: a shadow alpha of 0.5 under a layer alpha of 0.5 paints
        // at 0.25.
        faded.color = shadow.color.withAlphaComponent(shadow.color.clamped().alpha * alpha);
        maskBlurredShadow(mask, area, faded);
        cairo_surface_destroy(mask);
    }
    cairo_set_source(cr_, content);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_pattern_destroy(content);
    check("shadowed transparency layer");
}

void CairoCanvas::setBlendMode(CGBlendMode mode) {
    // The operator is part of cairo's saved state, so restore brings back the earlier one; modes
    // other than sourceOut draw as plain over.
    cairo_set_operator(cr_, mode == CGBlendMode::sourceOut ? CAIRO_OPERATOR_OUT : CAIRO_OPERATOR_OVER);
}

void CairoCanvas::drawLinearGradient(const CGGradientDraw& draw) {
    if (!draw.gradient || (draw.start.x == draw.end.x && draw.start.y == draw.end.y)) return;
    cairo_save(cr_);
    const cairo_matrix_t m = cairoMatrix(draw.transform);
    cairo_set_matrix(cr_, &m);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(draw.start.x, draw.start.y, draw.end.x, draw.end.y);
    for (const CGGradient::Stop& stop : draw.gradient->stops()) {
        const UIColor::RGBA c = stop.color.clamped();
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), c.red, c.green, c.blue, c.alpha);
    }
    // Nothing is painted before the start or beyond the end; between them the gradient fills the
    // current clip.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    cairo_set_source(cr_, pattern);
    cairo_paint(cr_);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr_);
    check("gradient");
}

void CairoCanvas::beginMask() {
    cairo_push_group(cr_);
    check("mask");
}

// Hands the mask to the innermost open layer, which owns it until popLayer, check or the
// destructor frees it. A second mask replaces the first, and one ended outside a layer is
// discarded.
void CairoCanvas::endMask() {
    cairo_pattern_t* mask = cairo_pop_group(cr_);
    if (groups_.empty()) {
        cairo_pattern_destroy(mask);
        return;
    }
    if (groups_.back().mask) cairo_pattern_destroy(groups_.back().mask);
    groups_.back().mask = mask;
    check("mask");
}

} // namespace platform
