/*
 * Measures and draws strings through Pango layouts and the current graphics context. Each
 * measuring call builds a layout, reads its size and releases it, so nothing is cached between
 * calls. The drawing calls fetch the current context first and leave the layout work to its
 * `drawText`.
 */
#include "platform/uikit/NSStringDrawing.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/PangoText.hpp"

#include <cmath>

CGSize NSStringDrawing::size(const std::string& text, const NSTextAttributes& attributes) {
    // Width 0 turns wrapping off, so lines end only where paragraphs do.
    auto layout = platform::makeTextLayout(text, attributes, 0);
    return platform::textLayoutSize(layout.get());
}

CGRect NSStringDrawing::boundingRect(const std::string& text, CGSize size, const NSTextAttributes& attributes) {
    // With `byClipping` the layout drops its width, so the rectangle returned can be wider than
    // `size.width`.
    auto layout = platform::makeTextLayout(text, attributes, size.width);
    const CGSize s = platform::textLayoutSize(layout.get());
    return CGRect(0, 0, s.width, s.height);
}

int NSStringDrawing::missingGlyphCount(const std::string& text, const NSTextAttributes& attributes) {
    auto layout = platform::makeTextLayout(text, attributes, 0);
    return platform::unknownGlyphCount(layout.get());
}

bool NSStringDrawing::draw(const std::string& text, const CGRect& rect, const NSTextAttributes& attributes) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return false;
    context->drawText(text, rect, attributes);
    return true;
}

bool NSStringDrawing::draw(const std::string& text, CGPoint point, const NSTextAttributes& attributes) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return false;
    const CGSize s = size(text, attributes);
    NSTextAttributes oneLine = attributes;
    // Clipping keeps the text unwrapped even if the box is a fraction too narrow, and left
    // alignment makes it start at `point.x` whatever the caller's attributes say.
    oneLine.lineBreakMode = NSLineBreakMode::byClipping;
    oneLine.alignment = NSTextAlignment::left;
    // Rounding up plus one spare unit keeps the clip off the last glyphs: a size of 40.2 × 17 gets
    // a box of 42 × 18.
    context->drawText(text, CGRect(point.x, point.y, std::ceil(s.width) + 1, std::ceil(s.height) + 1), oneLine);
    return true;
}

CGSize NSStringDrawing::size(const NSAttributedString& text) {
    auto layout = platform::makeTextLayout(text, 0);
    return platform::textLayoutSize(layout.get());
}

CGRect NSStringDrawing::boundingRect(const NSAttributedString& text, CGSize size) {
    auto layout = platform::makeTextLayout(text, size.width);
    const CGSize s = platform::textLayoutSize(layout.get());
    return CGRect(0, 0, s.width, s.height);
}

bool NSStringDrawing::draw(const NSAttributedString& text, const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return false;
    context->drawText(text, rect);
    return true;
}
