#pragma once

#include "platform/uikit/NSStringUTF16.hpp"
#include "platform/uikit/NSTextAttributes.hpp"
#include "platform/uikit/UIEdgeInsets.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UITextEditing.hpp"
#include "platform/uikit/UITextInputTraits.hpp"

#include <memory>
#include <string>

class UITextView;

// What a text view asks and tells its optional delegate; every answer defaults to yes.
class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual void textViewDidEndEditing(UITextView&) {}
    virtual void textViewDidChange(UITextView&) {}
    // Whether the range (UTF-16, never splitting a character) may be replaced by the text.
    virtual bool shouldChangeTextIn(UITextView&, NSRange, const std::string&) { return true; }
};

// A scrolling, wrapped, editable text of several lines: a tap makes an editable view
// the first responder, keys type at the caret (the return key types a line break), the
// delegate may refuse each change and hears of every one. While editing, the input
// accessory view shows along the bottom of the window. Main thread.
class UITextView : public UIScrollView {
public:
    UITextView();

    const std::string& text() const noexcept { return editing_.text(); }
    // Sets the text, the caret at its end; tells no delegate.
    void setText(std::string text);
    const UIFont& font() const noexcept { return attributes_.font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const noexcept { return attributes_.color; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const noexcept { return attributes_.alignment; }
    void setTextAlignment(NSTextAlignment alignment);
    const UIEdgeInsets& textContainerInset() const noexcept { return inset_; }
    void setTextContainerInset(const UIEdgeInsets& inset);
    bool isEditable() const noexcept { return editable_; }
    // A view that stops being editable resigns.
    void setEditable(bool editable);

    UITextInputTraits& traits() noexcept { return traits_; }
    const UITextInputTraits& traits() const noexcept { return traits_; }
    void setKeyboardType(UIKeyboardType type) { traits_.keyboardType = type; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { traits_.autocapitalizationType = type; }
    void setAutocorrectionType(UITextAutocorrectionType type) { traits_.autocorrectionType = type; }
    void setSpellCheckingType(UITextSpellCheckingType type) { traits_.spellCheckingType = type; }

    const std::shared_ptr<UIView>& inputAccessoryView() const noexcept { return accessory_; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { accessory_ = std::move(view); }

    std::shared_ptr<UITextViewDelegate> textViewDelegate() const { return delegate_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate);

    bool isEditing() const noexcept { return isEditing_; }
    NSRange selectedRange() const noexcept { return editing_.selectedRange(); }
    bool setSelectedRange(NSRange range);
    // Types `text` at the caret as the keyboard would; whether it was taken.
    bool insertText(const std::string& text);

    bool canBecomeFirstResponder() const override { return editable_; }
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void pressesBegan(const UIPressSet& presses) override;
    void pressesEnded(const UIPressSet& presses) override;
    void draw(const CGRect& rect) override;
    void layoutSubviews() override;

private:
    bool change(const UITextEditingState::Edit& edit);
    void updateContentSize();

    UITextEditingState editing_;
    NSTextAttributes attributes_;
    UIEdgeInsets inset_{8, 5, 8, 5};
    UITextInputTraits traits_;
    std::shared_ptr<UIView> accessory_;
    std::weak_ptr<UITextViewDelegate> delegate_;
    bool editable_ = true;
    bool isEditing_ = false;
};
