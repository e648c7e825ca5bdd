#pragma once

#include "platform/uikit/NSTextAttributes.hpp"
#include "platform/uikit/UIView.hpp"

#include <string>

// A view that shows text: font, colour, alignment, line breaking and a line limit,
// centred vertically in its bounds. Setting a property redraws it. Main thread.
class UILabel : public UIView {
public:
    UILabel();

    const std::string& text() const noexcept { return text_; }
    void setText(std::string text);
    const UIFont& font() const noexcept { return attributes_.font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const noexcept { return attributes_.color; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const noexcept { return attributes_.alignment; }
    void setTextAlignment(NSTextAlignment alignment);
    NSLineBreakMode lineBreakMode() const noexcept { return attributes_.lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode);
    // 0: as many lines as the text needs.
    int numberOfLines() const noexcept { return lines_; }
    void setNumberOfLines(int lines);
    // Whether a one-line text wider than the bounds is drawn in a smaller font, down to
    // `minimumScaleFactor` of the font's size (0: as small as it takes).
    bool adjustsFontSizeToFitWidth() const noexcept { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    CGFloat minimumScaleFactor() const noexcept { return minimumScale_; }
    // Clamped to 0...1; a non-finite factor is refused (logged).
    void setMinimumScaleFactor(CGFloat factor);
    // The font the text is drawn in: the font, shrunk to fit when the label says so.
    UIFont fittedFont() const;
    // The point size at which the text, measured in the font, fits the bounds' width: the
    // font's size scaled by bounds width / text width when the text is wider, else (and
    // without text) the font's size.
    CGFloat fontSizeToFitWidth() const;

    void draw(const CGRect& rect) override;
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

    // The rectangle the text takes in the bounds.
    CGRect textRect() const;
    // Where the text's lines stand in the bounds, placed as the alignment says: the
    // widest line's extent across, the text rectangle's height. It reaches past the
    // bounds where the text is cut.
    CGRect textFrame() const;
    // Whether the whole text, in the font it is drawn in and broken as it is drawn, lies
    // within the bounds and the line limit: false when any of it is cut off or truncated.
    bool textFits() const;

protected:
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    // The text's size for a width (0 or less: unbounded), kept to the line limit, in
    // the attributes' font.
    CGSize textSize(CGFloat width, const NSTextAttributes& attributes) const;
    // The attributes as the text is laid out: one line unbroken, several lines wrapped.
    NSTextAttributes layoutAttributes(const NSTextAttributes& attributes) const;

    std::string text_;
    NSTextAttributes attributes_;
    int lines_ = 1;
    bool adjustsFontSize_ = false;
    CGFloat minimumScale_ = 0;
};
