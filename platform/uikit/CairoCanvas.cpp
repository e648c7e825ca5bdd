#include "platform/uikit/CairoCanvas.hpp"

#include "platform/uikit/PangoText.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace platform {

namespace {

cairo_matrix_t cairoMatrix(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// One pass of a box blur of `radius` pixels over an 8-bit alpha image, along rows
// (`step` 1) or columns (`step` stride).
void boxBlur(unsigned char* data, int count, int lines, int step, int lineStep, int radius) {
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

} // namespace

CairoCanvas::CairoCanvas(cairo_surface_t* surface) : surface_(cairo_surface_reference(surface)), cr_(cairo_create(surface)) {}

CairoCanvas::~CairoCanvas() {
    for (Group& g : groups_) {
        cairo_pattern_destroy(cairo_pop_group(cr_));
        if (g.mask) cairo_pattern_destroy(g.mask);
    }
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
}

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
    if (depth_ == 0) return;
    cairo_restore(cr_);
    --depth_;
    check("restore");
}

void CairoCanvas::setPath(const CGPath& path) {
    cairo_new_path(cr_);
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
        cairo_pattern_destroy(pattern);
        return;
    }
    const UIColor::RGBA c = color.clamped();
    cairo_set_source_rgba(cr_, c.red, c.green, c.blue, color.isPattern() ? 0 : c.alpha);
}

void CairoCanvas::clip(const CGPath& path, CGPathFillRule rule) {
    setPath(path);
    cairo_set_fill_rule(cr_, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    check("clip");
}

void CairoCanvas::fill(const CGPath& path, const UIColor& color, CGPathFillRule rule) {
    setPath(path);
    setSource(color);
    cairo_set_fill_rule(cr_, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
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
    cairo_set_matrix(cr_, &m);
    auto layout = makeTextLayout(run.text, run.attributes, run.rect.width());
    // Text that fits its rectangle needs no clip (a clip makes cairo draw glyphs the slow way).
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout.get(), &ink, nullptr);
    if (ink.x < 0 || ink.y < 0 || ink.x + ink.width > run.rect.width() || ink.y + ink.height > run.rect.height()) {
        cairo_rectangle(cr_, run.rect.minX(), run.rect.minY(), run.rect.width(), run.rect.height());
        cairo_clip(cr_);
    }
    setSource(run.attributes.color);
    cairo_move_to(cr_, run.rect.minX(), run.rect.minY());
    showTextLayout(cr_, layout.get());
    cairo_restore(cr_);
    check("text");
}

void CairoCanvas::drawImage(const CGImageDraw& draw) {
    if (!draw.image || draw.rect.isEmpty()) return;
    const CGSize size = draw.image->size();
    cairo_save(cr_);
    const cairo_matrix_t m = cairoMatrix(draw.transform);
    cairo_set_matrix(cr_, &m);
    cairo_translate(cr_, draw.rect.minX(), draw.rect.minY());
    cairo_scale(cr_, draw.rect.width() / size.width, draw.rect.height() / size.height);
    cairo_set_source_surface(cr_, draw.image->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr_, 0, 0, size.width, size.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
    check("image");
}

void CairoCanvas::drawShadow(const CGShadow& shadow) {
    const CGRect box = shadow.path.boundingBox();
    if (box.isNull() || !std::isfinite(shadow.blurRadius)) return;
    const int radius = std::clamp(static_cast<int>(std::lround(shadow.blurRadius / 2)), 0, 256);
    const CGRect area = box.insetBy(-3.0 * radius - 1, -3.0 * radius - 1).integral();
    if (area.width() > 8192 || area.height() > 8192) return;
    const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* shape = cairo_create(alpha);
    cairo_translate(shape, -area.minX(), -area.minY());
    std::swap(cr_, shape);
    setPath(shadow.path);
    std::swap(cr_, shape);
    cairo_fill(shape);
    cairo_destroy(shape);
    cairo_surface_flush(alpha);
    // Three box passes approximate a gaussian of the blur radius.
    if (radius > 0) {
        unsigned char* data = cairo_image_surface_get_data(alpha);
        const int stride = cairo_image_surface_get_stride(alpha);
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(data, w, h, 1, stride, radius);
            boxBlur(data, h, w, stride, 1, radius);
        }
    }
    cairo_surface_mark_dirty(alpha);
    setSource(shadow.color);
    cairo_mask_surface(cr_, alpha, area.minX() + shadow.offset.width, area.minY() + shadow.offset.height);
    cairo_surface_destroy(alpha);
    check("shadow");
}

void CairoCanvas::beginTransparencyLayer(CGFloat alpha) {
    cairo_push_group(cr_);
    groups_.push_back({alpha, nullptr});
    check("transparency layer");
}

void CairoCanvas::endTransparencyLayer() {
    if (groups_.empty()) return;
    const Group g = groups_.back();
    groups_.pop_back();
    cairo_pattern_t* content = cairo_pop_group(cr_);
    if (g.mask) {
        cairo_push_group(cr_);
        cairo_set_source(cr_, content);
        cairo_mask(cr_, g.mask);
        cairo_pattern_destroy(content);
        content = cairo_pop_group(cr_);
        cairo_pattern_destroy(g.mask);
    }
    cairo_set_source(cr_, content);
    cairo_paint_with_alpha(cr_, g.alpha);
    cairo_pattern_destroy(content);
    check("transparency layer");
}

void CairoCanvas::beginMask() {
    cairo_push_group(cr_);
    check("mask");
}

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
