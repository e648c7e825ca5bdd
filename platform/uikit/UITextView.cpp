/*
 * Shows and edits wrapped text inside a scroll view. Typed and inserted text both pass through
 * change, which asks the delegate, applies the edit, measures the text again and then reports it.
 * The content size follows from the text, font, insets and width, so whatever alters one of these
 * has to lead to updateContentSize, or scrolling would work with an old height. The caret is
 * tracked but not drawn.
 */
#include "platform/uikit/UITextView.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <algorithm>

UITextView::UITextView() {
    attributes_.font = UIFont::systemFont(12);
    attributes_.alignment = NSTextAlignment::left;
    setOpaque(false);
}

void UITextView::setText(std::string text) {
    editing_.setText(std::move(text));
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setFont(const UIFont& font) {
    attributes_.font = font;
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setTextColor(const UIColor& color) {
    attributes_.color = color;
    setNeedsDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    attributes_.alignment = alignment;
    setNeedsDisplay();
}

void UITextView::setTextContainerInset(const UIEdgeInsets& inset) {
    inset_ = inset;
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
    // Stored before resigning, so canBecomeFirstResponder already answers no when the
    // end-of-editing callback runs.
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void UITextView::setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate) {
    // The delegate is held here under its own type for the text callbacks, and the base class gets
    // the same object for scrolling. Setting just one would split the two.
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

bool UITextView::setSelectedRange(NSRange range) {
    // No redraw is needed, as draw does not show the caret.
    return editing_.setSelectedRange(range);
}

bool UITextView::insertText(const std::string& text) {
    if (!platform::keyboardAccepts(traits_.keyboardType, text)) return false;
    return change({UITextEditingState::Edit::Kind::replace, selectedRange(), text});
}

bool UITextView::change(const UITextEditingState::Edit& edit) {
    // The delegate's answer may release this view; the reference keeps it alive to the end of the
    // call.
    const auto keep = shared_from_this();
    // Locked once, so the delegate that allowed the change is also the one told about it, even if
    // another is set meanwhile.
    const auto d = textViewDelegate();
    if (d && !d->shouldChangeTextIn(*this, edit.range, edit.replacement)) return false;
    if (!editing_.apply(edit)) return false;
    // Measured before the delegate is told, so it reads a content size that matches the new text.
    updateContentSize();
    setNeedsDisplay();
    if (d) d->textViewDidChange(*this);
    return true;
}

void UITextView::didBecomeFirstResponder() {
    isEditing_ = true;
    platform::showInputAccessory(*this, accessory_);
    const auto keep = shared_from_this();
    if (auto d = textViewDelegate()) d->textViewDidBeginEditing(*this);
}

void UITextView::didResignFirstResponder() {
    isEditing_ = false;
    platform::hideInputAccessory(accessory_);
    const auto keep = shared_from_this();
    if (auto d = textViewDelegate()) d->textViewDidEndEditing(*this);
}

void UITextView::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    // A view that already edits does not ask the delegate again, and a read-only one never begins.
    if (!editable_ || isFirstResponder()) return;
    (void)touches;
    (void)event;
    if (auto d = textViewDelegate(); d && !d->textViewShouldBeginEditing(*this)) return;
    becomeFirstResponder();
}

void UITextView::pressesBegan(const UIPressSet& presses) {
    if (!isFirstResponder()) return UIScrollView::pressesBegan(presses);
    for (const UIPress& press : presses) {
        // Passing true makes the return key arrive as a replacement with "\n". Caret keys have
        // already moved the caret inside editFor, so just replacements are left to handle.
        const auto edit = editing_.editFor(press.key, traits_.keyboardType, true);
        if (edit.kind == UITextEditingState::Edit::Kind::replace) change(edit);
    }
}

void UITextView::pressesEnded(const UIPressSet& presses) {
    if (!isFirstResponder()) UIScrollView::pressesEnded(presses);
}

void UITextView::updateContentSize() {
    const CGRect b = bounds();
    // With 8 above and below and 5 at each side, a view 200 wide wraps its text at 190, and text
    // 60 high gives a content size of 200 by 76.
    const CGFloat width = std::max<CGFloat>(0, b.width() - inset_.left - inset_.right);
    const CGFloat height = NSStringDrawing::boundingRect(editing_.text(), CGSize{width, 0}, attributes_).height();
    setContentSize(CGSize{b.width(), height + inset_.top + inset_.bottom});
}

void UITextView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    // The text wraps to the width of the view, so a new width can change the height and calls for
    // measuring again.
    updateContentSize();
}

void UITextView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || editing_.text().empty()) return;
    const CGRect b = bounds();
    // At least as tall as the view and as tall as the content when that is longer, so lines below
    // the visible part have room too.
    const CGRect area(inset_.left, inset_.top, std::max<CGFloat>(0, b.width() - inset_.left - inset_.right),
                      std::max<CGFloat>(contentSize().height, b.height()));
    context->drawText(editing_.text(), area, attributes_);
}
