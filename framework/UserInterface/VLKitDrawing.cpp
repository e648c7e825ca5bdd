/*
 * Measures and draws text for the kit's controls and builds the bubble that shows a value. The
 * bubble's constructor measures the text and settles the box's size and x; the caller then sets
 * the box's y before `draw`, which derives the text position from that box.
 */
#include "framework/UserInterface/VLKitDrawing.hpp"

#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIBezierPath.hpp"

#include <limits>

namespace vlkit {

CGSize measuredText(const std::string& text, CGFloat width, const NSTextAttributes& attributes) {
    const CGRect box =
        NSStringDrawing::boundingRect(text, CGSize{width, std::numeric_limits<CGFloat>::max()}, attributes);
    return box.size;
}

void drawTextClipped(CGContext& context, const std::string& text, const CGRect& rect, const CGRect& clip,
                     const NSTextAttributes& attributes) {
    // A clip can only shrink within one graphics state, so the restore below is what lifts it for
    // later drawing.
    context.saveGState();
    context.clip(clip);
    NSStringDrawing::draw(text, rect, attributes);
    context.restoreGState();
}

ValueBubble::ValueBubble(const std::string& value, const NSTextAttributes& attributes, CGFloat centreX,
                         CGFloat width, CGFloat border)
    : text(measuredText(value, width, attributes)) {
    // The extra 10 and 2 leave 5 points at each side of the text and 1 above and below, which
    // `draw` relies on.
    box.size = CGSize{text.width + 10, text.height + 2};
    box.origin.x = centreX - box.size.width / 2 - border;
    // With a width of 100, a border of 2 and a 40 wide box, a centre of 10 gives -12, moved to 2;
    // a centre of 95 gives 73, moved to 58.
    if (box.origin.x < 0) box.origin.x = border;
    else if (box.origin.x + box.size.width > width) box.origin.x = width - box.size.width - border;
}

void ValueBubble::draw(CGContext& context, const std::string& value, const NSTextAttributes& attributes,
                       const UIColor& fill, const UIColor& outline, CGFloat border, const CGRect& clip) const {
    UIBezierPath shape = UIBezierPath::roundedRect(box, 2);
    context.setFillColor(fill);
    shape.fill();
    context.setStrokeColor(outline);
    shape.lineWidth = border;
    shape.stroke();
    const CGRect textRect(box.origin.x + (box.size.width - text.width) / 2, box.origin.y + 1, text.width, text.height);
    drawTextClipped(context, value, textRect, clip, attributes);
}

} // namespace vlkit
