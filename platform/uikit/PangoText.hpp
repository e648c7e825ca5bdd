#pragma once

#include "platform/uikit/NSAttributedString.hpp"
#include "platform/uikit/NSTextAttributes.hpp"

#include <memory>
#include <string>

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace platform {

struct PangoLayoutRelease {
    void operator()(PangoLayout* layout) const;
};
using PangoLayoutPtr = std::unique_ptr<PangoLayout, PangoLayoutRelease>;

// A pango layout of `text` (invalid UTF-8 replaced) in the attributes' font, aligned and
// broken as they say within `width` (0 or less: one line per paragraph, unbroken).
// Main thread.
PangoLayoutPtr makeTextLayout(const std::string& text, const NSTextAttributes& attributes, CGFloat width);
// The same for an attributed string: each run in its own font and colour, the first
// run's alignment and line breaking for the whole text.
PangoLayoutPtr makeTextLayout(const NSAttributedString& text, CGFloat width);

// The logical size of a layout in device units.
CGSize textLayoutSize(PangoLayout* layout);

// How many characters of a layout no face of the font set can draw: each shows as a
// missing-glyph box.
int unknownGlyphCount(PangoLayout* layout);

// Where an unbroken layout (one made without a width, or clipped) starts in a box
// `width` wide so that it stands as its alignment says: centred text wider than the box
// overhangs both sides alike. 0 for a layout that breaks at a width of its own.
CGFloat alignedOffset(PangoLayout* layout, CGFloat width);

// Draws a layout with its top-left corner at the current point of `cr`.
void showTextLayout(cairo_t* cr, PangoLayout* layout);

} // namespace platform
