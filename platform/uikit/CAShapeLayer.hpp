/*
 * Holds one path and the settings for painting it, which the setters change and the
 * `renderContents` override reads. Fill and stroke are independent passes, and a colour left as
 * none skips its pass.
 */
#pragma once

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/CGCanvas.hpp"

// A layer that fills and strokes one path, given in its own coordinates. Main thread.
class CAShapeLayer : public CALayer {
public:
    const CGPath& path() const noexcept { return path_; }
    void setPath(CGPath path);
    const std::optional<UIColor>& fillColor() const noexcept { return fillColor_; }
    void setFillColor(std::optional<UIColor> color);
    const std::optional<UIColor>& strokeColor() const noexcept { return strokeColor_; }
    void setStrokeColor(std::optional<UIColor> color);
    CGFloat lineWidth() const noexcept { return lineWidth_; }
    void setLineWidth(CGFloat width);
    CGLineCap lineCap() const noexcept { return lineCap_; }
    void setLineCap(CGLineCap cap);
    CGLineJoin lineJoin() const noexcept { return lineJoin_; }
    void setLineJoin(CGLineJoin join);
    CGPathFillRule fillRule() const noexcept { return fillRule_; }
    void setFillRule(CGPathFillRule rule);

protected:
    void renderContents(CGContext& context) const override;

private:
    CGPath path_;
    // With the defaults, a layer given just a path fills it black and draws no outline; setting
    // `strokeColor` alone then adds an outline one unit wide, with the fill kept.
    std::optional<UIColor> fillColor_ = UIColor::black();
    std::optional<UIColor> strokeColor_;
    CGFloat lineWidth_ = 1;
    CGLineCap lineCap_ = CGLineCap::butt;
    CGLineJoin lineJoin_ = CGLineJoin::miter;
    CGPathFillRule fillRule_ = CGPathFillRule::winding;
};
