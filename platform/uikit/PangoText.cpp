#include "platform/uikit/PangoText.hpp"

#include <pango/pangocairo.h>

#include <cmath>

namespace platform {

namespace {

// The main thread's text context: metrics unhinted, so that measuring and drawing agree
// at any scale.
PangoContext* textContext() {
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

PangoAlignment pangoAlignment(NSTextAlignment a) {
    switch (a) {
    case NSTextAlignment::center: return PANGO_ALIGN_CENTER;
    case NSTextAlignment::right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
    }
}

} // namespace

void PangoLayoutRelease::operator()(PangoLayout* layout) const {
    if (layout) g_object_unref(layout);
}

PangoLayoutPtr makeTextLayout(const std::string& text, const NSTextAttributes& attributes, CGFloat width) {
    PangoLayoutPtr layout(pango_layout_new(textContext()));
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout.get(), valid, -1);
    g_free(valid);

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, attributes.font.familyName().c_str());
    pango_font_description_set_weight(font, attributes.font.weight() == UIFont::Weight::bold ? PANGO_WEIGHT_BOLD
                                                                                            : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(font, attributes.font.pointSize() * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);

    pango_layout_set_alignment(layout.get(), pangoAlignment(attributes.alignment));
    pango_layout_set_justify(layout.get(), attributes.alignment == NSTextAlignment::justified);
    if (std::isfinite(width) && width > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(std::lround(width * PANGO_SCALE)));
        switch (attributes.lineBreakMode) {
        case NSLineBreakMode::byWordWrapping: pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR); break;
        case NSLineBreakMode::byCharWrapping: pango_layout_set_wrap(layout.get(), PANGO_WRAP_CHAR); break;
        case NSLineBreakMode::byClipping: pango_layout_set_width(layout.get(), -1); break;
        case NSLineBreakMode::byTruncatingHead: pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_START); break;
        case NSLineBreakMode::byTruncatingTail: pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END); break;
        case NSLineBreakMode::byTruncatingMiddle:
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_MIDDLE);
            break;
        }
    }
    return layout;
}

CGSize textLayoutSize(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return {static_cast<CGFloat>(w) / PANGO_SCALE, static_cast<CGFloat>(h) / PANGO_SCALE};
}

void showTextLayout(cairo_t* cr, PangoLayout* layout) {
    pango_cairo_show_layout(cr, layout);
}

} // namespace platform
