/*
 * Draws and edits a single line of text. Keys go through the editing state, which answers with an
 * edit; replacements, whether typed, inserted or deleted by call, meet in change, where the
 * delegate may refuse them before the text is touched and the targets hear of them after. Setting
 * the text directly skips both. Becoming and resigning first responder switch the editing flag,
 * the accessory view and the caret, then notify the delegate and the targets in that order.
 */
#include "platform/uikit/UITextField.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <algorithm>

UITextField::UITextField() {
    attributes_.font = UIFont::systemFont(UIFont::systemFontSize());
    attributes_.lineBreakMode = NSLineBreakMode::byClipping;
    attributes_.alignment = NSTextAlignment::left;
    // With no border and no background the field paints little more than its text, so what lies
    // behind it has to show through.
    setOpaque(false);
}

void UITextField::setText(std::string text) {
    editing_.setText(std::move(text));
    setNeedsDisplay();
}

void UITextField::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void UITextField::setPlaceholderColor(const UIColor& color) {
    placeholderColor_ = color;
    setNeedsDisplay();
}

void UITextField::setFont(const UIFont& font) {
    attributes_.font = font;
    setNeedsDisplay();
}

void UITextField::setTextColor(const UIColor& color) {
    attributes_.color = color;
    setNeedsDisplay();
}

void UITextField::setTextAlignment(NSTextAlignment alignment) {
    attributes_.alignment = alignment;
    setNeedsDisplay();
}

void UITextField::setBorderStyle(BorderStyle style) {
    borderStyle_ = style;
    setNeedsDisplay();
}

bool UITextField::setSelectedRange(NSRange range) {
    if (!editing_.setSelectedRange(range)) return false;
    setNeedsDisplay();
    return true;
}

bool UITextField::insertText(const std::string& text) {
    // The filter judges the string as a whole: "12a" on a number pad is refused entirely, not cut
    // to "12".
    if (!platform::keyboardAccepts(traits_.keyboardType, text)) return false;
    return change({UITextEditingState::Edit::Kind::replace, selectedRange(), text});
}

bool UITextField::deleteBackward() {
    // A made-up backspace key reuses the range calculation for typed keys. With the caret at the
    // start the edit is not a replacement, so the delegate is not asked.
    auto edit = editing_.editFor(UIKey{platform::keys::kBackSpace, {}, {}, 0}, traits_.keyboardType, false);
    return edit.kind == UITextEditingState::Edit::Kind::replace && change(edit);
}

bool UITextField::change(const UITextEditingState::Edit& edit) {
    if (auto d = delegate(); d && !d->shouldChangeCharactersIn(*this, edit.range, edit.replacement)) return false;
    // The range was worked out before the delegate was asked. If the delegate changed the text in
    // its answer, the range may no longer fit; the edit is then dropped and no action is sent.
    if (!editing_.apply(edit)) return false;
    setNeedsDisplay();
    sendActions(UIControlEventEditingChanged);
    return true;
}

void UITextField::didBecomeFirstResponder() {
    // Set before the callbacks, so the delegate and the targets already find the field editing.
    isEditing_ = true;
    platform::showInputAccessory(*this, accessory_);
    setNeedsDisplay();
    // The delegate may drop the last outside reference to the field; this one keeps it alive until
    // the actions are sent.
    const auto keep = shared_from_this();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActions(UIControlEventEditingDidBegin);
}

void UITextField::didResignFirstResponder() {
    isEditing_ = false;
    platform::hideInputAccessory(accessory_);
    setNeedsDisplay();
    const auto keep = shared_from_this();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActions(UIControlEventEditingDidEnd);
}

void UITextField::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    UIControl::touchesBegan(touches, event);
    // A tap in a field that already edits must not ask the delegate again or begin a second time.
    if (isFirstResponder()) return;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return;
    becomeFirstResponder();
}

void UITextField::handleKey(const UIKey& key) {
    // Passing false for `multiline` makes the return key come back as its own kind instead of a
    // line break.
    const auto edit = editing_.editFor(key, traits_.keyboardType, false);
    switch (edit.kind) {
    case UITextEditingState::Edit::Kind::replace: change(edit); break;
    case UITextEditingState::Edit::Kind::caretMoved: setNeedsDisplay(); break;
    case UITextEditingState::Edit::Kind::returnKey: {
        const auto keep = shared_from_this();
        const auto d = delegate();
        // Without a delegate the answer counts as yes. The field does not resign here; that is
        // left to the delegate or a target.
        if (!d || d->textFieldShouldReturn(*this)) sendActions(UIControlEventEditingDidEndOnExit);
        break;
    }
    case UITextEditingState::Edit::Kind::none: break;
    }
}

void UITextField::pressesBegan(const UIPressSet& presses) {
    // While the field is first responder it keeps every press, even one that yields no edit.
    // Otherwise presses go to the base class, and pressesEnded follows the same split.
    if (!isFirstResponder()) return UIControl::pressesBegan(presses);
    for (const UIPress& press : presses) handleKey(press.key);
}

void UITextField::pressesEnded(const UIPressSet& presses) {
    if (!isFirstResponder()) UIControl::pressesEnded(presses);
}

CGRect UITextField::textRect() const {
    const CGRect b = bounds();
    const CGFloat h = attributes_.font.lineHeight();
    // Clamped so that a field narrower than both insets gets an empty width, not a negative one.
    // Bounds of 200 by 30 at the origin with a line height of 20 give x 7, y 5, width 186.
    const CGFloat w = std::max<CGFloat>(0, b.width() - 2 * kTextInset);
    return CGRect(b.minX() + kTextInset, b.minY() + (b.height() - h) / 2, w, h);
}

void UITextField::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect b = bounds();
    if (borderStyle_ == BorderStyle::roundedRect) {
        context->setFillColor(UIColor::whiteColor());
        // A stroke is centred on its path, so half a point inward keeps a one-point line within
        // the bounds.
        auto path = UIBezierPath::roundedRect(b.insetBy(0.5, 0.5), 5);
        // The white fill is a default; with a background colour set it would cover that colour.
        if (!backgroundColor()) path.fill();
        context->setStrokeColor(UIColor::white(0.8));
        path.stroke();
    } else if (borderStyle_ != BorderStyle::none) {
        context->setStrokeColor(UIColor::black());
        UIBezierPath::rect(b.insetBy(0.5, 0.5)).stroke();
    }
    const CGRect r = textRect();
    const std::string& text = editing_.text();
    if (text.empty() && !placeholder_.empty()) {
        // Works on a copy, so the placeholder colour does not stick to the real text.
        NSTextAttributes a = attributes_;
        a.color = placeholderColor_;
        context->drawText(placeholder_, r, a);
    } else if (!text.empty()) {
        context->drawText(text, r, attributes_);
    }
    if (!isEditing_) return;
    // The caret: a thin bar in the tint colour behind the text before it.
    const CGFloat before = NSStringDrawing::size(text.substr(0, editing_.caret()), attributes_).width;
    // The caret follows the alignment. In a rectangle 186 wide at x 7, with text 40 wide and 10 of
    // it before the caret, it stands at 17 when left aligned, 90 when centred and 163 when right
    // aligned.
    CGFloat x = r.minX() + before;
    if (attributes_.alignment == NSTextAlignment::center)
        x += (r.width() - NSStringDrawing::size(text, attributes_).width) / 2;
    else if (attributes_.alignment == NSTextAlignment::right)
        x += r.width() - NSStringDrawing::size(text, attributes_).width;
    context->setFillColor(tintColor().value_or(UIColor::blue()));
    // Text wider than the rectangle would carry the caret out of the field, so it stops at the
    // right edge.
    context->fill(CGRect(std::min(x, r.maxX()), r.minY(), 2, r.height()));
}
