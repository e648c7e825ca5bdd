/*
 * Measures and draws one text from a single set of attributes, which the setters change before
 * marking the view for drawing. `fittedFont` settles the font size and `layoutAttributes` the line
 * breaking, and the geometry queries build on both. One-line labels are measured with width 0,
 * meaning unbounded, so their full width is known. The sizes offered to layout use the unshrunk
 * font, because shrinking depends on bounds that layout has yet to choose.
 */
#include "platform/uikit/UILabel.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include <algorithm>
#include <cmath>

UILabel::UILabel() {
    attributes_.font = UIFont::systemFont(UIFont::labelFontSize());
    attributes_.lineBreakMode = NSLineBreakMode::byTruncatingTail;
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void UILabel::setText(std::string text) {
    text_ = std::move(text);
    setNeedsDisplay();
}

void UILabel::setFont(const UIFont& font) {
    attributes_.font = font;
    setNeedsDisplay();
}

void UILabel::setTextColor(const UIColor& color) {
    attributes_.color = color;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    attributes_.alignment = alignment;
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    attributes_.lineBreakMode = mode;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    // A negative count becomes 0, which lifts the line limit.
    lines_ = std::max(0, lines);
    setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSize_ = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(CGFloat factor) {
    // Comparisons with NaN are false, so the clamp below could not be relied on to keep it out of
    // the font arithmetic.
    if (!std::isfinite(factor)) return platform::uikitError("label: a minimum scale factor that is not finite is refused");
    minimumScale_ = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

UIFont UILabel::fittedFont() const {
    const CGFloat width = bounds().width();
    // Shrinking applies to exactly one line; with wrapping or without a usable width the font
    // stays as set.
    if (!adjustsFontSize_ || lines_ != 1 || text_.empty() || width <= 0) return attributes_.font;
    const CGFloat textWidth = NSStringDrawing::size(text_, attributes_).width;
    if (textWidth <= width) return attributes_.font;
    // A text 200 wide at 20 points in a width of 100 gets scale 0.5, so 10 points. With a minimum
    // of 0.7 it stays at 14 points and still sticks out.
    CGFloat scale = std::max(width / textWidth, minimumScale_);
    // Text does not scale exactly with its size: one more step takes off what still sticks out.
    NSTextAttributes scaled = attributes_;
    scaled.font = attributes_.font.withSize(attributes_.font.pointSize() * scale);
    const CGFloat scaledWidth = NSStringDrawing::size(text_, scaled).width;
    // If the 10 point text measures 102 instead of 100, the scale becomes 0.5 * 100 / 102 * 0.995,
    // about 0.488. The factor 0.995 leaves a little room, and the minimum still wins.
    if (scaledWidth > width) scale = std::max(scale * width / scaledWidth * 0.995, minimumScale_);
    return attributes_.font.withSize(attributes_.font.pointSize() * scale);
}

// A plain proportion that ignores the shrink switch, the minimum factor and the line limit: 200
// wide at 20 points in a width of 150 gives 15.
CGFloat UILabel::fontSizeToFitWidth() const {
    const CGFloat size = attributes_.font.pointSize();
    if (text_.empty()) return size;
    const CGFloat textWidth = NSStringDrawing::size(text_, attributes_).width;
    const CGFloat width = bounds().width();
    if (!(textWidth > width) || textWidth <= 0) return size;
    return width / textWidth * size;
}

// With more than one line allowed, character wrapping is kept and other modes, tail truncation
// included, become word wrapping.
NSTextAttributes UILabel::layoutAttributes(const NSTextAttributes& attributes) const {
    NSTextAttributes a = attributes;
    // One line: truncation applies to the line's width; several: the text wraps.
    if (lines_ == 1) a.lineBreakMode = NSLineBreakMode::byClipping;
    else if (a.lineBreakMode != NSLineBreakMode::byCharWrapping) a.lineBreakMode = NSLineBreakMode::byWordWrapping;
    return a;
}

CGSize UILabel::textSize(CGFloat width, const NSTextAttributes& attributes) const {
    if (text_.empty()) return {0, 0};
    const NSTextAttributes a = layoutAttributes(attributes);
    CGSize s = NSStringDrawing::boundingRect(text_, CGSize{width, 0}, a).size;
    // With a line height of 20 and a limit of 2, a text needing 60 is reported as 40.
    if (lines_ > 0) s.height = std::min(s.height, a.font.lineHeight() * lines_);
    return {std::ceil(s.width), std::ceil(s.height)};
}

CGRect UILabel::textRect() const {
    const CGRect b = bounds();
    NSTextAttributes a = attributes_;
    a.font = fittedFont();
    const CGSize s = textSize(lines_ == 1 ? 0 : b.width(), a);
    // A text taller than the bounds is cut to their height and starts at the top edge; one 40 high
    // in 100 starts 30 down.
    const CGFloat h = std::min(s.height, b.height());
    return CGRect(b.minX(), b.minY() + (b.height() - h) / 2, b.width(), h);
}

void UILabel::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || text_.empty()) return;
    NSTextAttributes a = attributes_;
    a.font = fittedFont();
    // A single line keeps its own line break mode here, so tail truncation takes effect in drawing
    // although measuring uses clipping.
    if (lines_ != 1) a = layoutAttributes(a);
    context->drawText(text_, textRect(), a);
}

CGRect UILabel::textFrame() const {
    const CGRect box = textRect();
    if (text_.empty()) return CGRect(box.midX(), box.midY(), 0, 0);
    NSTextAttributes a = attributes_;
    a.font = fittedFont();
    const CGFloat width =
        std::ceil(NSStringDrawing::boundingRect(text_, CGSize{lines_ == 1 ? 0 : box.width(), 0}, layoutAttributes(a)).width());
    // Center and right move the line by the leftover width, which is negative for a text that is
    // too wide: 120 centred in 100 starts at -10. Other alignments keep the left edge.
    CGFloat x = box.minX();
    if (a.alignment == NSTextAlignment::center) x += (box.width() - width) / 2;
    else if (a.alignment == NSTextAlignment::right) x += box.width() - width;
    return CGRect(x, box.minY(), width, box.height());
}

bool UILabel::textFits() const {
    if (text_.empty()) return true;
    // Half a point of slack: measuring rounds up to whole points.
    constexpr CGFloat kSlack = 0.5;
    const CGRect b = bounds();
    NSTextAttributes a = attributes_;
    a.font = fittedFont();
    const NSTextAttributes laidOut = layoutAttributes(a);
    // Measured without the line cap that `textSize` applies; a capped height would hide the lines
    // beyond the limit.
    const CGSize whole = NSStringDrawing::boundingRect(text_, CGSize{lines_ == 1 ? 0 : b.width(), 0}, laidOut).size;
    if (whole.width > b.width() + kSlack || whole.height > b.height() + kSlack) return false;
    return lines_ == 0 || whole.height <= a.font.lineHeight() * lines_ + kSlack;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    return textSize(lines_ == 1 ? 0 : size.width, attributes_);
}

CGSize UILabel::intrinsicContentSize() const {
    // With several lines the height follows the current width, so it can change when the bounds
    // do. A width of 0 measures the text unwrapped.
    return textSize(lines_ == 1 ? 0 : bounds().width(), attributes_);
}

bool UILabel::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "text") {
        const std::string* s = platform::archivedValue<std::string>(value);
        if (s) setText(*s);
        return s != nullptr;
    }
    if (key == "textColor") {
        const UIColor* c = platform::archivedValue<UIColor>(value);
        if (c) setTextColor(*c);
        return c != nullptr;
    }
    int number = 0;
    if (key == "textAlignment" && platform::archivedNumber(value, number)) {
        // Numbers outside the range are pulled to its nearer end before the cast, so 7 becomes 4.
        setTextAlignment(static_cast<NSTextAlignment>(std::clamp(number, 0, 4)));
        return true;
    }
    if (key == "numberOfLines" && platform::archivedNumber(value, number)) return setNumberOfLines(number), true;
    // Other keys end up here, as do an alignment or line count that is not a number; a wrongly
    // typed text or colour has already returned false.
    return UIView::setArchivedValue(key, value);
}
