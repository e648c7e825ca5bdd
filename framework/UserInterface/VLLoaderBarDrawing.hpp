#pragma once

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIColor.hpp"

#include <optional>
#include <string>

// Drawing steps of the kit's one-line loader bars (the preset loader and the audio-file
// loader): theme colours, the up and down arrows at the right end, a name centred
// vertically in a box, and the outline. Main thread, inside a draw pass.
namespace vlkit {

// The bar's colours: those set, else the current theme's.
struct LoaderBarColors {
    UIColor background;
    UIColor text;
    UIColor border;

    static LoaderBarColors resolve(const std::optional<UIColor>& background, const std::optional<UIColor>& text,
                                   const std::optional<UIColor>& border);
};

// A triangle with its corners rounded by `inset` points inside `frame`, its apex at
// the middle of the bottom edge (`pointingDown`) or of the top edge.
UIBezierPath roundedTriangle(const CGRect& frame, bool pointingDown, CGFloat inset = 1.5);

// The up and down arrows of a bar `width` by `height`: stroked triangles in the text
// colour at `lineWidth`; returns their touch areas, the upper and lower half of the
// strip from 0.9 to 0.97 of the width.
struct LoaderArrows {
    UIBezierPath up;
    UIBezierPath down;
};
LoaderArrows drawLoaderArrows(CGContext& context, CGFloat width, CGFloat height, CGFloat lineWidth,
                              const UIColor& color);

// `text` in the bold system font of 24 points, clipped to `box` and centred vertically
// in it by its height measured for the box's width.
void drawBarText(CGContext& context, const std::string& text, const CGRect& box, const UIColor& color,
                 NSTextAlignment alignment);

// The outline: a rectangle inset by half the border width, corners rounded by 3.
void drawBarOutline(CGContext& context, const CGRect& bounds, CGFloat borderWidth, const UIColor& color);

// A vertical line from `b` to `height` − `b` at `x`, half the border width wide.
void drawBarSeparator(CGContext& context, CGFloat x, CGFloat height, CGFloat borderWidth, const UIColor& color);

} // namespace vlkit
