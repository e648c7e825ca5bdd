#pragma once

#include "platform/uikit/CGCanvas.hpp"

#include <memory>
#include <optional>
#include <vector>

class CGGradient;

// A graphics context shaped like the platform's: a stack of graphics states
// (transform, colours, line style, alpha), a current path in device space, and the
// operations that clear, fill, stroke and clip, drawn on a canvas. A step with a
// non-finite coordinate, and a transform that is singular or not finite, is dropped
// with a logged error, so a canvas never sees bad geometry. Main thread.
class CGContext {
public:
    explicit CGContext(CGCanvas& canvas, CGAffineTransform base = CGAffineTransform::identity());

    CGCanvas& canvas() noexcept { return canvas_; }

    // Graphics state.
    void saveGState();
    void restoreGState();
    const CGAffineTransform& ctm() const noexcept { return state_.ctm; }
    void translateBy(CGFloat x, CGFloat y);
    void scaleBy(CGFloat sx, CGFloat sy);
    void rotate(CGFloat radians);
    void concatenate(const CGAffineTransform& transform);
    void setFillColor(const UIColor& color) { state_.fill = color; }
    void setStrokeColor(const UIColor& color) { state_.stroke = color; }
    const UIColor& fillColor() const noexcept { return state_.fill; }
    const UIColor& strokeColor() const noexcept { return state_.stroke; }
    void setLineWidth(CGFloat width);
    void setLineCap(CGLineCap cap) { state_.style.lineCap = cap; }
    void setLineJoin(CGLineJoin join) { state_.style.lineJoin = join; }
    void setMiterLimit(CGFloat limit);
    CGFloat lineWidth() const noexcept { return state_.style.lineWidth; }
    // The alpha every later drawing is multiplied by (clamped to 0...1).
    void setAlpha(CGFloat alpha);
    CGFloat alpha() const noexcept { return state_.alpha; }
    // The shadow of later fills and transparency layers: `offset` and `blur` in device
    // units whatever the transform (positive y falls down the screen), the blur a
    // gaussian of sigma blur / 2. No colour turns the shadow off; a non-finite offset
    // or a negative or non-finite blur is dropped (logged).
    void setShadow(CGSize offset, CGFloat blur, std::optional<UIColor> color);
    // How later drawing combines with what lies beneath.
    void setBlendMode(CGBlendMode mode);
    CGBlendMode blendMode() const noexcept { return state_.blendMode; }

    // The current path, in user coordinates mapped through the current transform.
    void beginPath();
    void move(CGPoint to);
    void addLine(CGPoint to);
    void addQuadCurve(CGPoint to, CGPoint control);
    void addCurve(CGPoint to, CGPoint control1, CGPoint control2);
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    // An arc of `radius` tangent to the line from the current point to `tangent1End` and
    // to the line from there to `tangent2End`, with a line from the current point to its
    // start; a straight line to `tangent1End` where no arc fits.
    void addArc(CGPoint tangent1End, CGPoint tangent2End, CGFloat radius);
    void closePath();
    void addRect(const CGRect& rect);
    void addEllipse(const CGRect& rect);
    // Adds a path given in user coordinates.
    void addPath(const CGPath& path);
    bool isPathEmpty() const noexcept { return path_.isEmpty(); }

    // Paint the current path and clear it.
    void fillPath(CGPathFillRule rule = CGPathFillRule::winding);
    void strokePath();
    void clip(CGPathFillRule rule = CGPathFillRule::winding);

    void fill(const CGRect& rect);
    void stroke(const CGRect& rect);
    void fillEllipse(const CGRect& rect);
    void strokeEllipse(const CGRect& rect);
    void clip(const CGRect& rect);
    void clear(const CGRect& rect);

    // Text and images in user coordinates.
    void drawText(const std::string& text, const CGRect& rect, const NSTextAttributes& attributes);
    void draw(std::shared_ptr<const UIImage> image, const CGRect& rect);

    // Paints `gradient` within the current clip, from `start` (location 0) to `end`
    // (location 1) in user coordinates, nothing beyond either end.
    void drawLinearGradient(const std::shared_ptr<const CGGradient>& gradient, CGPoint start, CGPoint end);

    // Drawing up to the matching end goes into a layer that is then laid down with
    // `alpha` times the context's alpha, its shadow and its blend mode; inside the layer
    // these start again as alpha 1, no shadow and the normal blend mode.
    void beginTransparencyLayer(CGFloat alpha = 1);
    void endTransparencyLayer();

private:
    struct State {
        CGAffineTransform ctm;
        UIColor fill = UIColor::black();
        UIColor stroke = UIColor::black();
        CGStrokeStyle style;
        CGFloat alpha = 1;
        std::optional<CGShadow> shadow;  // path unused
        CGBlendMode blendMode = CGBlendMode::normal;
    };

    // The colour with the state's alpha applied.
    UIColor painted(const UIColor& color) const;
    // The line style with its width in device units.
    CGStrokeStyle deviceStyle() const;
    void dropped(const char* what);
    // Maps a user-space point; false (logged) when the result is not finite.
    bool device(CGPoint p, CGPoint& out, const char* what);
    CGPath takePath();
    // Appends an arc built in user coordinates, its first point joined to the current path.
    void appendArc(const CGPath& arc);
    // The state's shadow with its colour faded by `alpha`, for a shape painted with it.
    std::optional<CGShadow> shadowFor(const CGPath& path, CGFloat alpha) const;
    // Fills or strokes a rectangle or the ellipse in it as a new path.
    void paintShape(const CGRect& rect, bool ellipse, bool fill);

    CGCanvas& canvas_;
    State state_;
    std::vector<State> saved_;
    struct Layer {
        std::size_t depth;
        std::optional<CGShadow> shadow;
    };
    std::vector<Layer> layers_;
    CGPath path_;
};

// The current graphics context of the main thread: there is one only inside a draw
// pass or an image render. Null elsewhere.
CGContext* UIGraphicsGetCurrentContext();

// Makes `context` current until the matching pop (nested renders stack). Main thread.
void UIGraphicsPushContext(CGContext& context);
void UIGraphicsPopContext();

// Keeps a context current for the lifetime of the scope.
class UIGraphicsContextScope {
public:
    explicit UIGraphicsContextScope(CGContext& context) { UIGraphicsPushContext(context); }
    ~UIGraphicsContextScope() { UIGraphicsPopContext(); }
    UIGraphicsContextScope(const UIGraphicsContextScope&) = delete;
    UIGraphicsContextScope& operator=(const UIGraphicsContextScope&) = delete;
};
