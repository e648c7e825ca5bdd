/*
 * Draws a titled button and keeps its pressed state. The setters in this file store a value and
 * request a redraw, and `draw` works everything out afresh from the stored fields, so no shape or
 * text layout is cached. A press calls the press callback and then shrinks and highlights the
 * button; the end of the touch calls the release callback and then undoes both.
 */
#include "framework/UserInterface/VLButton.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/UIColorBrightness.hpp"
#include "framework/UserInterface/VLKitArchive.hpp"
#include "framework/UserInterface/VLKitDrawing.hpp"
#include "platform/uikit/UIBezierPath.hpp"

std::shared_ptr<VLButton> VLButton::create(const std::string& title, const UIColor& color, const CGRect& frame,
                                           Callback callback) {
    platform::uikitRequireMainThread("VLButton::create");
    auto button = platform::makeUIObject<VLButton>();
    button->initWithFrame(frame);
    button->setTitle(title);
    button->setColor(color);
    // `setColor` leaves the held fill alone, so it is set here as well. It would otherwise still
    // derive from the stylist colour the button was constructed with.
    button->setHighlightedColor(brightnessAdjusted(color, -11).value_or(color));
    button->callback_ = std::move(callback);
    button->setClipsToBounds(true);
    return button;
}

UIColor VLButton::defaultHighlight(const UIColor& color) {
    // This runs as the initialiser of `highlightedColor_`, which reads `color_`, so `color_` must
    // stay declared before it.
    if (auto shifted = brightnessAdjusted(color, -11)) return *shifted;
    return VLStylist::sharedInstance().nextColor();
}

UIColor VLButton::themeColor() { return VLStylist::sharedInstance().themeGrey(1, 0.3); }

void VLButton::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clear());
    // The shape and text are computed from the bounds. Without this a resize would stretch the old
    // drawing instead of making a new one.
    layer().setNeedsDisplayOnBoundsChange(true);
}

bool VLButton::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    setBackgroundColor(UIColor::clear());
    layer().setNeedsDisplayOnBoundsChange(true);
    return true;
}

bool VLButton::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "title") {
        std::string title;
        // An unreadable value is refused before the setter runs, so the current title stays. The
        // border width is handled alike.
        if (!vlkit::archivedText(value, title)) return false;
        setTitle(std::move(title));
        return true;
    }
    if (key == "borderWidth") {
        CGFloat width = 0;
        if (!platform::archivedNumber(value, width)) return false;
        setBorderWidth(width);
        return true;
    }
    return UIView::setArchivedValue(key, value);
}

void VLButton::setTitle(std::string title) {
    title_ = std::move(title);
    setNeedsDisplay();
}

void VLButton::setColor(UIColor color) {
    color_ = std::move(color);
    setNeedsDisplay();
}

void VLButton::setBorderColor(std::optional<UIColor> color) {
    borderColor_ = std::move(color);
    setNeedsDisplay();
}

void VLButton::setHighlightedColor(UIColor color) {
    highlightedColor_ = std::move(color);
    setNeedsDisplay();
}

void VLButton::setBorderWidth(CGFloat width) {
    borderWidth_ = width;
    setNeedsDisplay();
}

void VLButton::setTextColor(std::optional<UIColor> color) {
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void VLButton::setStyle(VLButtonStyle style) {
    style_ = style;
    setNeedsDisplay();
}

void VLButton::touchesBegan(const UITouchSet&, const UIEvent*) {
    // The callback runs before the state changes, so it still sees the button unhighlighted. It is
    // called without a test and must not be empty; the default is a lambda that does nothing.
    callback_(*this);
    setTransform(CGAffineTransform::scale(0.98, 0.98));
    isHighlighted_ = true;
    setNeedsDisplay();
}

// Kept on purpose: cancellations are not handled, so a cancelled press leaves the
// button held, shrunk and highlighted, without a release callback, until a later touch ends.
void VLButton::touchesEnded(const UITouchSet&, const UIEvent*) {
    // The button still counts as highlighted during this callback, and whatever the callback sets
    // for the highlight is overwritten below.
    releaseCallback_(*this);
    setTransform(CGAffineTransform::identity());
    isHighlighted_ = false;
    setNeedsDisplay();
}

void VLButton::draw(const CGRect& r) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        VLLog("No current graphics context");
        return;
    }
    const CGFloat b = borderWidth_;
    // The pill radius comes from the full height, not the inset one: 20 for a button 40 high.
    const CGFloat radius = style_ == VLButtonStyle::round ? r.size.height / 2 : 3;
    // A stroke is centred on its path, so the path is inset by half the border to keep the outline
    // inside the rectangle. A border of 3 in a 100 by 40 button gives a shape of 97 by 37 at 1.5,
    // 1.5.
    UIBezierPath shape = UIBezierPath::roundedRect(
        CGRect(r.origin.x + b / 2, r.origin.y + b / 2, r.size.width - b, r.size.height - b), radius);
    context->setFillColor(isHighlighted_ ? highlightedColor_ : color_);
    shape.fill();
    shape.lineWidth = b;
    context->setStrokeColor(borderColor_.value_or(themeColor()));
    // Stroked after the fill, which would otherwise cover the inner half of the outline.
    shape.stroke();

    NSTextAttributes attributes;
    attributes.font = font_;
    attributes.color = textColor_.value_or(themeColor());
    attributes.alignment = NSTextAlignment::center;
    const CGRect text(r.origin.x + 10, r.origin.y, r.size.width - 20, r.size.height);
    // The measured height centres the title vertically: text 28 high in a button 40 high starts 6
    // below the top. For text taller than the button the offset turns negative, so it overflows
    // equally above and below.
    const CGFloat height = vlkit::measuredText(title_, text.size.width, attributes).height;
    vlkit::drawTextClipped(*context, title_,
                           CGRect(text.origin.x, text.origin.y + (text.size.height - height) / 2, text.size.width,
                                  height),
                           text, attributes);
}
