#pragma once

#include "platform/uikit/CGAffineTransform.hpp"
#include "platform/uikit/CGPath.hpp"
#include "platform/uikit/NSTextAttributes.hpp"
#include "platform/uikit/UIColor.hpp"

#include <memory>
#include <string>

class CGGradient;
class UIImage;

enum class CGLineCap : int { butt = 0, round = 1, square = 2 };
enum class CGLineJoin : int { miter = 0, round = 1, bevel = 2 };

// How later drawing combines with what lies beneath, with the platform's raw values:
// `sourceOut` shows the source only where the destination is clear.
enum class CGBlendMode : int { normal = 0, sourceOut = 19 };

// How a path is stroked, widths in device units.
struct CGStrokeStyle {
    CGFloat lineWidth = 1;
    CGLineCap lineCap = CGLineCap::butt;
    CGLineJoin lineJoin = CGLineJoin::miter;
    CGFloat miterLimit = 10;

    bool operator==(const CGStrokeStyle&) const = default;
};

// Text laid out in a rectangle of the user space that `transform` maps to the device.
struct CGTextRun {
    std::string text;
    CGRect rect;
    CGAffineTransform transform;
    NSTextAttributes attributes;
};

// An image drawn into a rectangle of the user space that `transform` maps to the device.
struct CGImageDraw {
    std::shared_ptr<const UIImage> image;
    CGRect rect;
    CGAffineTransform transform;
};

// A linear gradient from `start` (location 0) to `end` (location 1) in the user space that
// `transform` maps to the device; nothing is painted beyond either end.
struct CGGradientDraw {
    std::shared_ptr<const CGGradient> gradient;
    CGPoint start;
    CGPoint end;
    CGAffineTransform transform;
};

// A blurred shadow of a shape, in device units.
struct CGShadow {
    CGPath path;
    UIColor color = UIColor::black();
    CGSize offset;
    CGFloat blurRadius = 0;
};

// What a graphics context draws on: cairo on an image or a window, or a recording.
// Every path reaches it in device space with finite points only; colours come with the
// context's alpha already applied. Main thread.
class CGCanvas {
public:
    virtual ~CGCanvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void clip(const CGPath& path, CGPathFillRule rule) = 0;
    virtual void fill(const CGPath& path, const UIColor& color, CGPathFillRule rule) = 0;
    virtual void stroke(const CGPath& path, const UIColor& color, const CGStrokeStyle& style) = 0;
    // Makes the area of `path` fully transparent.
    virtual void clear(const CGPath& path) = 0;
    virtual void drawText(const CGTextRun& run) = 0;
    virtual void drawImage(const CGImageDraw& draw) = 0;
    virtual void drawShadow(const CGShadow& shadow) = 0;
    // Draws what follows into a group that `endTransparencyLayer` lays down with `alpha`.
    virtual void beginTransparencyLayer(CGFloat alpha) = 0;
    virtual void endTransparencyLayer() = 0;
    // Ends the innermost transparency layer, laying it down over a blurred shadow of its
    // content (`shadow.path` is not used).
    virtual void endTransparencyLayerWithShadow(const CGShadow& shadow) = 0;
    // The blend mode of later drawing, kept by save and restore.
    virtual void setBlendMode(CGBlendMode mode) = 0;
    // Paints the gradient within the current clip.
    virtual void drawLinearGradient(const CGGradientDraw& draw) = 0;
    // Between `beginMask` and `endMask` the canvas draws the mask of the innermost open
    // transparency layer: that layer is then laid down only where the mask is opaque.
    virtual void beginMask() = 0;
    virtual void endMask() = 0;
};
