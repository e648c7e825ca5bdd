#pragma once

#include "framework/UserInterface/VLLoaderBarDrawing.hpp"
#include "platform/uikit/UIView.hpp"

#include <optional>

// What the kit's one-line loader bars share: their optional colours and border width,
// each redrawing when set, resolved against the stylist's theme at every drawing.
// Main thread.
class VLLoaderBarView : public UIView {
public:
    const std::optional<UIColor>& bgColor() const noexcept { return bgColor_; }
    void setBgColor(std::optional<UIColor> color);
    const std::optional<UIColor>& textColor() const noexcept { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    const std::optional<UIColor>& borderColor() const noexcept { return borderColor_; }
    void setBorderColor(std::optional<UIColor> color);
    CGFloat borderWidth() const noexcept { return borderWidth_; }
    void setBorderWidth(CGFloat width);

protected:
    // Both: a clear background, redrawn on bounds changes.
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;

    // The colours set, else the current theme's.
    vlkit::LoaderBarColors colors() const { return vlkit::LoaderBarColors::resolve(bgColor_, textColor_, borderColor_); }

    // The start of a bar's drawing: the current context (none, logged, outside a draw
    // pass), the bounds' width and height, the border width and the colours, with the
    // background filled inside the border.
    struct BarDrawing {
        CGContext& context;
        CGFloat w, h, b;
        vlkit::LoaderBarColors colors;
    };
    std::optional<BarDrawing> beginBarDrawing() const;

private:
    std::optional<UIColor> bgColor_;
    std::optional<UIColor> textColor_;
    std::optional<UIColor> borderColor_;
    CGFloat borderWidth_ = 3;
};
