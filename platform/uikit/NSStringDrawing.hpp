#pragma once

#include "platform/uikit/NSAttributedString.hpp"
#include "platform/uikit/NSTextAttributes.hpp"

#include <string>

// Measuring and drawing strings with attributes, as the platform's string drawing does.
// Main thread.
class NSStringDrawing {
public:
    // The size of the text on one line per paragraph.
    static CGSize size(const std::string& text, const NSTextAttributes& attributes);

    // The rectangle (origin 0, 0) the text takes when laid out in lines no wider than
    // `size.width` (line-fragment layout; the height is not bounded by `size.height`).
    static CGRect boundingRect(const std::string& text, CGSize size, const NSTextAttributes& attributes);

    // How many characters of the text no installed face draws in the attributes' font (nor
    // any face the font set falls back on): each would show as a missing-glyph box.
    static int missingGlyphCount(const std::string& text, const NSTextAttributes& attributes);

    // Draws the text broken into `rect`'s width from its top, clipped to it, into the
    // current context; false when there is none.
    static bool draw(const std::string& text, const CGRect& rect, const NSTextAttributes& attributes);

    // Draws the text on one line per paragraph from `point`; false without a current context.
    static bool draw(const std::string& text, CGPoint point, const NSTextAttributes& attributes);

    // The same for an attributed string, each run in its own attributes.
    static CGSize size(const NSAttributedString& text);
    static CGRect boundingRect(const NSAttributedString& text, CGSize size);
    static bool draw(const NSAttributedString& text, const CGRect& rect);
};
