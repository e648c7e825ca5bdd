/*
 * Turns strings with attributes into Pango layouts, then measures, aligns and shows them. Both
 * `makeTextLayout` forms go through `paragraphLayout`, which sets the font, alignment and line
 * breaking; the attributed form then adds fonts and colours per run. The layouts share one
 * context, so text is measured and drawn under the same font options. Lengths are multiplied by
 * `PANGO_SCALE` on the way into Pango and divided by it on the way out.
 */
#include "platform/uikit/PangoText.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The main thread's text context: metrics unhinted, so that measuring and drawing agree
// at any scale.
PangoContext* textContext() {
    // Built on the first call and kept for the life of the process, so no caller may unref it.
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, options);
        // Pango has copied the options, so this frees only the local ones.
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

PangoAlignment pangoAlignment(NSTextAlignment a) {
    switch (a) {
    case NSTextAlignment::center: return PANGO_ALIGN_CENTER;
    case NSTextAlignment::right: return PANGO_ALIGN_RIGHT;
    // Justified text also goes left here: Pango sets justification by a separate switch, and this
    // value places the lines it does not stretch.
    default: return PANGO_ALIGN_LEFT;
    }
}

} // namespace

void PangoLayoutRelease::operator()(PangoLayout* layout) const {
    if (layout) g_object_unref(layout);
}

namespace {

PangoFontDescription* fontDescription(const UIFont& f) {
    // The caller owns the description and must free it.
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, f.familyName().c_str());
    pango_font_description_set_weight(font, f.weight() == UIFont::Weight::bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, so Pango applies no resolution scaling: 17 is passed as
    // 17 × 1024 = 17408.
    pango_font_description_set_absolute_size(font, f.pointSize() * PANGO_SCALE);
    return font;
}

// A layout of `text` in the attributes' font, aligned and broken as they say.
PangoLayoutPtr paragraphLayout(const std::string& text, const NSTextAttributes& attributes, CGFloat width) {
    PangoLayoutPtr layout(pango_layout_new(textContext()));
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));

    PangoFontDescription* font = fontDescription(attributes.font);
    // The layout keeps its own copy, which is why the description can be freed at once.
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);

    pango_layout_set_alignment(layout.get(), pangoAlignment(attributes.alignment));
    pango_layout_set_justify(layout.get(), attributes.alignment == NSTextAlignment::justified);
    // A zero, negative, infinite or NaN width leaves the layout unbroken, and the line break mode
    // is then not consulted.
    if (std::isfinite(width) && width > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(std::lround(width * PANGO_SCALE)));
        switch (attributes.lineBreakMode) {
        // Breaks between words, but inside a word that is too long for a line by itself.
        case NSLineBreakMode::byWordWrapping: pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR); break;
        case NSLineBreakMode::byCharWrapping: pango_layout_set_wrap(layout.get(), PANGO_WRAP_CHAR); break;
        // Takes back the width set above, so lines neither wrap nor align themselves;
        // `alignedOffset` has to place such a layout.
        case NSLineBreakMode::byClipping: pango_layout_set_width(layout.get(), -1); break;
        // With the layout's height left at its default, ellipsizing cuts each paragraph to a
        // single line.
        case NSLineBreakMode::byTruncatingHead: pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_START); break;
        case NSLineBreakMode::byTruncatingTail: pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END); break;
        case NSLineBreakMode::byTruncatingMiddle:
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_MIDDLE);
            break;
        }
    }
    return layout;
}

guint16 colorComponent(double c) {
    // Expects 0 to 1, as `clamped()` provides; a value outside would wrap in 16 bits. 0.5 becomes
    // 32768.
    return static_cast<guint16>(std::lround(c * 65535));
}

} // namespace

PangoLayoutPtr makeTextLayout(const std::string& text, const NSTextAttributes& attributes, CGFloat width) {
    // Returns a new string, freed below once the layout holds its own copy of the text.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    PangoLayoutPtr layout = paragraphLayout(valid, attributes, width);
    g_free(valid);
    return layout;
}

PangoLayoutPtr makeTextLayout(const NSAttributedString& text, CGFloat width) {
    // Invalid UTF-8 keeps its byte ranges only when it is valid already; otherwise the
    // text draws as one run in the first run's attributes.
    if (!g_utf8_validate(text.string().data(), static_cast<gssize>(text.length()), nullptr))
        return makeTextLayout(text.string(), text.attributes(0), width);
    // The text goes in unaltered because the runs are byte ranges into it. The first run's
    // attributes are the base that the list then overrides.
    PangoLayoutPtr layout = paragraphLayout(text.string(), text.attributes(0), width);
    PangoAttrList* list = pango_attr_list_new();
    for (const NSAttributedString::Run& run : text.runs()) {
        const auto start = static_cast<guint>(run.location), end = static_cast<guint>(run.location + run.length);
        PangoFontDescription* font = fontDescription(run.attributes.font);
        PangoAttribute* fontAttribute = pango_attr_font_desc_new(font);
        pango_font_description_free(font);
        const UIColor::RGBA c = run.attributes.color.clamped();
        PangoAttribute* colour = pango_attr_foreground_new(colorComponent(c.red), colorComponent(c.green),
                                                           colorComponent(c.blue));
        // Pango takes an alpha of 0 as none set, which would draw clear text opaque. The floor of
        // 1 in 65535 keeps it invisible.
        PangoAttribute* alpha = pango_attr_foreground_alpha_new(std::max<guint16>(1, colorComponent(c.alpha)));
        for (PangoAttribute* a : {fontAttribute, colour, alpha}) {
            // Indices are in bytes with the end exclusive: a run at 3 of length 4 covers 3 up to
            // 7. They must be set before the insert, which orders the list by start and takes
            // ownership of the attribute.
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(list, a);
        }
    }
    pango_layout_set_attributes(layout.get(), list);
    // The layout holds its own reference to the list, so this drops only the local one.
    pango_attr_list_unref(list);
    return layout;
}

int unknownGlyphCount(PangoLayout* layout) { return layout ? pango_layout_get_unknown_glyphs_count(layout) : 0; }

CGSize textLayoutSize(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return {static_cast<CGFloat>(w) / PANGO_SCALE, static_cast<CGFloat>(h) / PANGO_SCALE};
}

CGFloat alignedOffset(PangoLayout* layout, CGFloat width) {
    // A layout with a width aligns its lines itself.
    if (pango_layout_get_width(layout) >= 0 || !std::isfinite(width)) return 0;
    // In a box of 100, text 60 wide starts at 20 when centred and 40 when right-aligned. Text 120
    // wide gives -10 and -20, starting left of the box.
    const CGFloat spare = width - textLayoutSize(layout).width;
    switch (pango_layout_get_alignment(layout)) {
    case PANGO_ALIGN_CENTER: return spare / 2;
    case PANGO_ALIGN_RIGHT: return spare;
    default: return 0;
    }
}

void showTextLayout(cairo_t* cr, PangoLayout* layout) {
    pango_cairo_show_layout(cr, layout);
}

} // namespace platform
