/*
 * Supplies the separate drawing steps of a loader bar, each taking its geometry and colours as
 * arguments and keeping nothing between calls. Colours are resolved first and passed on to the
 * steps. Arrows and text are placed from the bar's size or a box, and the arrow step also hands
 * back areas for hit testing. Text goes through the kit's shared measuring and clipping.
 */
#include "framework/UserInterface/VLLoaderBarDrawing.hpp"

#include "framework/UserInterface/VLKitDrawing.hpp"
#include "framework/UserInterface/VLStylist.hpp"
#include "platform/uikit/UIFont.hpp"

namespace vlkit {

LoaderBarColors LoaderBarColors::resolve(const std::optional<UIColor>& background, const std::optional<UIColor>& text,
                                         const std::optional<UIColor>& border) {
    // The theme is read at each call, so a change shows at the next resolve. Each colour falls
    // back by itself: setting the text alone leaves the background and border to the theme.
    const bool midnight = VLStylist::sharedInstance().theme() == VLTheme::midnight;
    return {background.value_or(UIColor::white(midnight ? 0.7 : 0.8)), text.value_or(UIColor::white(midnight ? 1 : 0.3)),
            border.value_or(UIColor::white(midnight ? 1 : 0.3, 0.8))};
}

UIBezierPath roundedTriangle(const CGRect& f, bool pointingDown, CGFloat inset) {
    const CGFloat left = f.origin.x, right = f.origin.x + f.size.width, mid = f.origin.x + f.size.width / 2;
    const CGFloat baseY = pointingDown ? f.origin.y : f.origin.y + f.size.height;
    const CGFloat apexY = pointingDown ? f.origin.y + f.size.height : f.origin.y;
    // Signed step from the base towards the apex, as y grows downwards. For a frame of 10 by 8 at
    // the origin pointing down with an inset of 1.5, the base is at 0 and the apex at 8, so the
    // right corner's curve runs from (8.5, 0) to (8.5, 1.5) and the next line ends at (6.5, 6.5).
    const CGFloat toward = pointingDown ? inset : -inset;
    UIBezierPath path;
    // Each corner is cut `inset` short and closed by a curve whose controls sit on it.
    path.move({left + inset, baseY});
    path.addLine({right - inset, baseY});
    path.addCurve({right - inset, baseY + toward}, {right, baseY}, {right, baseY});
    path.addLine({mid + inset, apexY - toward});
    path.addCurve({mid - inset, apexY - toward}, {mid, apexY}, {mid, apexY});
    path.addLine({left + inset, baseY + toward});
    path.addCurve({left + inset, baseY}, {left, baseY}, {left, baseY});
    path.close();
    return path;
}

LoaderArrows drawLoaderArrows(CGContext& context, CGFloat w, CGFloat h, CGFloat lineWidth, const UIColor& color) {
    // The touch areas are larger than the triangles drawn: together they cover the strip's full
    // height, meeting at the middle.
    LoaderArrows arrows{UIBezierPath::rect(CGRect(w * 0.9, 0, w * 0.07, h * 0.5)),
                        UIBezierPath::rect(CGRect(w * 0.9, h * 0.5, w * 0.07, h * 0.5))};
    context.setStrokeColor(color);
    for (bool down : {true, false}) {
        // The down arrow spans 0.58 to 0.88 of the height and the up arrow 0.12 to 0.42, mirrored
        // about the middle, so each stays within its own touch half.
        UIBezierPath arrow = roundedTriangle(CGRect(w * 0.9, h * (down ? 0.58 : 0.12), w * 0.07, h * 0.3), down);
        arrow.lineWidth = lineWidth;
        arrow.stroke();
    }
    return arrows;
}

void drawBarText(CGContext& context, const std::string& text, const CGRect& box, const UIColor& color,
                 NSTextAlignment alignment) {
    NSTextAttributes attributes;
    attributes.font = UIFont::boldSystemFont(24);
    attributes.color = color;
    attributes.alignment = alignment;
    // Text too tall for the box gets a negative offset: 50 high in a box of 30 starts 10 above it,
    // and the clip cuts both ends equally.
    const CGFloat height = measuredText(text, box.size.width, attributes).height;
    drawTextClipped(context, text,
                    CGRect(box.origin.x, box.origin.y + (box.size.height - height) / 2, box.size.width, height), box,
                    attributes);
}

void drawBarOutline(CGContext& context, const CGRect& r, CGFloat b, const UIColor& color) {
    // A stroke straddles its path, so half the width is taken off each side to keep all of it
    // inside `r`: 100 by 40 with a border of 3 gives a path of 97 by 37 at (1.5, 1.5).
    UIBezierPath outline = UIBezierPath::roundedRect(
        CGRect(r.origin.x + b / 2, r.origin.y + b / 2, r.size.width - b, r.size.height - b), 3);
    context.setStrokeColor(color);
    outline.lineWidth = b;
    outline.stroke();
}

void drawBarSeparator(CGContext& context, CGFloat x, CGFloat height, CGFloat b, const UIColor& color) {
    UIBezierPath line;
    line.move({x, b});
    line.addLine({x, height - b});
    context.setStrokeColor(color);
    line.lineWidth = b / 2;
    line.stroke();
}

} // namespace vlkit
