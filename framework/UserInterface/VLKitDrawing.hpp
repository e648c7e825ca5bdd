#pragma once

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSTextAttributes.hpp"

#include <string>

// Drawing steps the kit's controls share. Main thread, inside a draw pass.
namespace vlkit {

// The size `text` takes laid out in lines no wider than `width`, height unbounded.
CGSize measuredText(const std::string& text, CGFloat width, const NSTextAttributes& attributes);

// Draws `text` in `rect` with the drawing clipped to `clip` as well.
void drawTextClipped(CGContext& context, const std::string& text, const CGRect& rect, const CGRect& clip,
                     const NSTextAttributes& attributes);

// A value bubble: a small rounded box with the value text, centred on `centreX` and
// kept `border` inside the sides of a view `width` wide.
struct ValueBubble {
    CGSize text;  // measured for the view's width
    CGRect box;   // y left at 0 for the caller to place

    ValueBubble(const std::string& value, const NSTextAttributes& attributes, CGFloat centreX, CGFloat width,
                CGFloat border);
    // Fills the box, outlines it with `border` and draws the text clipped to `clip`.
    void draw(CGContext& context, const std::string& value, const NSTextAttributes& attributes, const UIColor& fill,
              const UIColor& outline, CGFloat border, const CGRect& clip) const;
};

} // namespace vlkit
