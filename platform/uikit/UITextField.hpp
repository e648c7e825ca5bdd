#pragma once

#include "platform/uikit/NSStringUTF16.hpp"
#include "platform/uikit/NSTextAttributes.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UITextEditing.hpp"
#include "platform/uikit/UITextInputTraits.hpp"

#include <memory>
#include <optional>
#include <string>

class UITextField;

// What a text field asks and tells its optional delegate; every answer defaults to yes.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual void textFieldDidEndEditing(UITextField&) {}
    // Whether the range (UTF-16, never splitting a character) may be replaced by the string.
    virtual bool shouldChangeCharactersIn(UITextField&, NSRange, const std::string&) { return true; }
    // The return key; the delegate usually resigns the field here.
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

// A one-line editable text: a tap makes it the first responder (it edits), keys type
// into it at the caret, the delegate may refuse each change, the return key asks the
// delegate. Its keyboard kind filters what can be typed. While editing, the input
// accessory view shows along the bottom of the window. Sends the editing events to
// its targets. Main thread.
class UITextField : public UIControl {
public:
    enum class BorderStyle : int { none = 0, line = 1, bezel = 2, roundedRect = 3 };

    // Inset of the text from the leading and trailing edges.
    static constexpr CGFloat kTextInset = 7;

    UITextField();

    const std::string& text() const noexcept { return editing_.text(); }
    // Sets the text, the caret at its end; asks no delegate.
    void setText(std::string text);
    const std::string& placeholder() const noexcept { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    const UIColor& placeholderColor() const noexcept { return placeholderColor_; }
    // The colour of the platform's attributed placeholder.
    void setPlaceholderColor(const UIColor& color);
    const UIFont& font() const noexcept { return attributes_.font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const noexcept { return attributes_.color; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const noexcept { return attributes_.alignment; }
    void setTextAlignment(NSTextAlignment alignment);
    BorderStyle borderStyle() const noexcept { return borderStyle_; }
    void setBorderStyle(BorderStyle style);

    UITextInputTraits& traits() noexcept { return traits_; }
    const UITextInputTraits& traits() const noexcept { return traits_; }
    UIKeyboardType keyboardType() const noexcept { return traits_.keyboardType; }
    void setKeyboardType(UIKeyboardType type) { traits_.keyboardType = type; }
    UIReturnKeyType returnKeyType() const noexcept { return traits_.returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { traits_.returnKeyType = type; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { traits_.autocapitalizationType = type; }
    void setAutocorrectionType(UITextAutocorrectionType type) { traits_.autocorrectionType = type; }
    void setSpellCheckingType(UITextSpellCheckingType type) { traits_.spellCheckingType = type; }
    void setKeyboardAppearance(UIKeyboardAppearance appearance) { traits_.keyboardAppearance = appearance; }

    const std::shared_ptr<UIView>& inputAccessoryView() const noexcept { return accessory_; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { accessory_ = std::move(view); }

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }

    bool isEditing() const noexcept { return isEditing_; }
    // The caret, as an empty UTF-16 range.
    NSRange selectedRange() const noexcept { return editing_.selectedRange(); }
    bool setSelectedRange(NSRange range);

    // Types `text` at the caret as the keyboard would: filtered by the keyboard kind,
    // asked of the delegate. Whether it was taken.
    bool insertText(const std::string& text);
    // Deletes the character before the caret, asked of the delegate.
    bool deleteBackward();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void pressesBegan(const UIPressSet& presses) override;
    void pressesEnded(const UIPressSet& presses) override;
    void draw(const CGRect& rect) override;

    // The rectangle the text is drawn in.
    CGRect textRect() const;

private:
    // Asks the delegate and applies; sends editing-changed.
    bool change(const UITextEditingState::Edit& edit);
    void handleKey(const UIKey& key);

    UITextEditingState editing_;
    NSTextAttributes attributes_;
    std::string placeholder_;
    UIColor placeholderColor_ = UIColor::white(0.7);
    BorderStyle borderStyle_ = BorderStyle::none;
    UITextInputTraits traits_;
    std::shared_ptr<UIView> accessory_;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    bool isEditing_ = false;
};
