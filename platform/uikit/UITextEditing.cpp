/*
 * Turns key presses into edits of a UTF-8 string. The caret is kept as a byte offset, while the
 * ranges handed out count UTF-16 units, so positions are converted on the way in and out. Caret
 * keys take effect at once, but typing and deleting are only described; the text changes when the
 * caller passes that edit to apply, which leaves room to ask a delegate in between.
 */
#include "platform/uikit/UITextEditing.hpp"

#include "platform/uikit/UIPress.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIWindow.hpp"

void UITextEditingState::setText(std::string text) {
    text_ = std::move(text);
    caret_ = text_.size();
}

NSRange UITextEditingState::selectedRange() const noexcept {
    return {platform::utf16Offset(text_, caret_), 0};
}

bool UITextEditingState::setSelectedRange(NSRange range) {
    // No offset comes back for a location past the end or inside a character. The length of the
    // range is ignored: the caret goes to its start.
    const auto offset = platform::utf8Offset(text_, range.location);
    if (!offset) return false;
    caret_ = *offset;
    return true;
}

UITextEditingState::Edit UITextEditingState::editFor(const UIKey& key, UIKeyboardType keyboard, bool multiline) {
    using platform::utf16Offset;
    Edit edit;
    const std::size_t caret16 = utf16Offset(text_, caret_);
    switch (key.keyCode) {
    case platform::keys::kBackSpace: {
        if (caret_ == 0) return edit;
        const std::size_t start = platform::utf8PreviousCharacter(text_, caret_);
        // With "aé" and the caret at byte 3, the start is byte 1 and the range is {1, 1}: one
        // UTF-16 unit, though two bytes go.
        const std::size_t start16 = utf16Offset(text_, start);
        return {Edit::Kind::replace, {start16, caret16 - start16}, {}};
    }
    case platform::keys::kDelete: {
        // A length of zero means there is no character behind the caret, so there is nothing to
        // delete.
        const std::size_t n = platform::utf8CharacterLength(text_, caret_);
        if (n == 0) return edit;
        return {Edit::Kind::replace, {caret16, utf16Offset(text_, caret_ + n) - caret16}, {}};
    }
    case platform::keys::kLeft:
        caret_ = platform::utf8PreviousCharacter(text_, caret_);
        return {Edit::Kind::caretMoved, {}, {}};
    case platform::keys::kRight:
        caret_ += platform::utf8CharacterLength(text_, caret_);
        return {Edit::Kind::caretMoved, {}, {}};
    case platform::keys::kHome: caret_ = 0; return {Edit::Kind::caretMoved, {}, {}};
    case platform::keys::kEnd: caret_ = text_.size(); return {Edit::Kind::caretMoved, {}, {}};
    case platform::keys::kTab:
    case platform::keys::kEscape: return edit;
    default: break;
    }
    // The characters are checked too because a return may come without its keysym, as from
    // UITestInjector::type, which sends "\n" with key code 10. This stands before the modifier
    // test, so return works with Control held as well.
    const bool returnKey = key.keyCode == platform::keys::kReturn || key.keyCode == platform::keys::kKeypadEnter ||
                           key.characters == "\r" || key.characters == "\n";
    if (returnKey) {
        if (!multiline) return {Edit::Kind::returnKey, {}, {}};
        return {Edit::Kind::replace, {caret16, 0}, "\n"};
    }
    if (key.modifierFlags & (UIKeyModifierControl | UIKeyModifierCommand)) return edit;
    if (key.characters.empty() || !platform::keyboardAccepts(keyboard, key.characters)) return edit;
    return {Edit::Kind::replace, {caret16, 0}, key.characters};
}

bool UITextEditingState::apply(const Edit& edit) {
    auto replaced = platform::replacingCharacters(text_, edit.range, edit.replacement);
    if (!replaced) return false;
    // The start must be looked up in the old text, before the next line replaces it. The
    // dereference relies on the range having just been accepted. Typing "é" at byte 1 leaves the
    // caret at byte 3.
    const std::size_t start = *platform::utf8Offset(text_, edit.range.location);
    text_ = std::move(*replaced);
    caret_ = start + edit.replacement.size();
    return true;
}

namespace platform {

namespace {
constexpr CGFloat kAccessoryHeight = 44;
}

void showInputAccessory(UIView& input, const std::shared_ptr<UIView>& accessory) {
    if (!accessory) return;
    auto window = input.window();
    if (!window) return;
    const CGRect b = window->bounds();
    // An accessory without a height of its own gets the default 44: in a window 480 high with its
    // origin at 0 it then starts at y 436.
    const CGFloat height = accessory->bounds().height() > 0 ? accessory->bounds().height() : kAccessoryHeight;
    accessory->setFrame(CGRect(b.minX(), b.maxY() - height, b.width(), height));
    window->addSubview(accessory);
}

void hideInputAccessory(const std::shared_ptr<UIView>& accessory) {
    if (accessory) accessory->removeFromSuperview();
}

} // namespace platform
