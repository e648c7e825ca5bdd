#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CGGradient.hpp"
#include "platform/uikit/CGPath.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

#include <memory>
#include <string>

// What the drawing kits share: the drawing steps around a kit's artwork, shadows and
// inner shadows scaled with the artwork, text set into a box, and the colour mix of
// their gradients. Main thread, inside a draw pass.
namespace stylekit {

// A shadow or glow of a kit's artwork, in design points.
struct Shadow {
    UIColor color = UIColor::black();
    CGSize offset;
    CGFloat blurRadius = 0;
};

// The steps around a kit's artwork: takes the current context (none outside a draw
// pass, and then nothing is drawn), saves its state, and maps the design rectangle
// (0, 0, designSize) onto `frame` by the behaviour; the destructor restores the state.
class Scope {
public:
    Scope(const CGRect& frame, ResizingBehavior resizing, CGSize designSize);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The context to draw the artwork into, in design points; null without one.
    CGContext* context() const noexcept { return context_; }
    // The rectangle the design rectangle is drawn into.
    const CGRect& resizedFrame() const noexcept { return resized_; }
    // Shadow offsets and blurs are multiplied by this, since the context's shadows do
    // not follow its transform.
    CGFloat shadowScale() const noexcept { return shadowScale_; }

private:
    CGContext* context_;
    CGRect resized_;
    CGFloat shadowScale_ = 1;
};

// Shapes of the artwork, in design points.
CGPath rectangle(const CGRect& rect);
CGPath roundedRectangle(const CGRect& rect, CGFloat cornerRadius);
CGPath ellipse(const CGRect& rect);
CGPath triangle(CGPoint a, CGPoint b, CGPoint c);

// Plain fills and strokes of a shape.
void fill(CGContext& context, const CGPath& shape, const UIColor& color);
void stroke(CGContext& context, const CGPath& shape, const UIColor& color, CGFloat lineWidth);

// The behaviour of a raw value as the kits' drawing entries take it; none, with a
// logged error naming `entry`, for a value outside 0 to 3.
std::optional<ResizingBehavior> resizingFromRaw(int rawValue, const char* entry);

// Fills `shape` with `color` under the outer shadow (or glow), scaled by `scale`.
void fillWithShadow(CGContext& context, const CGPath& shape, const UIColor& color, const Shadow& shadow,
                    CGFloat scale);

// Fills `shape` with a linear gradient from `start` to `end` under the outer shadow:
// the gradient is drawn clipped to the shape in a transparency layer that casts it.
void fillGradientWithShadow(CGContext& context, const CGPath& shape, const std::shared_ptr<const CGGradient>& gradient,
                            CGPoint start, CGPoint end, const Shadow& shadow, CGFloat scale);

// Casts `shadow` inwards from the edge of `shape`.
void fillInnerShadow(CGContext& context, const CGPath& shape, const Shadow& shadow, CGFloat scale);

// Draws `text` centred both ways in `box`, clipped to it, in `font` and `color`.
void drawTextInBox(CGContext& context, const std::string& text, const CGRect& box, const UIFont& font,
                   const UIColor& color);

// The font a kit names, else the system font at the same size.
UIFont namedFont(const std::string& name, CGFloat size);

// Each of red, green, blue and alpha is color × (1 − fraction) + other × fraction.
UIColor mixed(const UIColor& color, const UIColor& other, CGFloat fraction);

} // namespace stylekit
