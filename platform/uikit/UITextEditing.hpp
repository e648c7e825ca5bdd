#pragma once

#include "platform/uikit/NSStringUTF16.hpp"
#include "platform/uikit/UIPress.hpp"
#include "platform/uikit/UITextInputTraits.hpp"

#include <cstdint>
#include <memory>
#include <string>

class UIView;

// X keysyms of the editing keys.
namespace platform::keys {
inline constexpr std::uint32_t kBackSpace = 0xff08;
inline constexpr std::uint32_t kTab = 0xff09;
inline constexpr std::uint32_t kReturn = 0xff0d;
inline constexpr std::uint32_t kEscape = 0xff1b;
inline constexpr std::uint32_t kHome = 0xff50;
inline constexpr std::uint32_t kLeft = 0xff51;
inline constexpr std::uint32_t kRight = 0xff53;
inline constexpr std::uint32_t kEnd = 0xff57;
inline constexpr std::uint32_t kKeypadEnter = 0xff8d;
inline constexpr std::uint32_t kDelete = 0xffff;
} // namespace platform::keys

// The text and caret of a text input, and what a key press asks of them: a
// replacement of a UTF-16 range (typing, deleting), the return key, or a caret move.
// Deletion and caret moves step over whole characters, so a range never splits one.
// Shared by the text field and the text view. Main thread.
class UITextEditingState {
public:
    struct Edit {
        enum class Kind { none, replace, returnKey, caretMoved };
        Kind kind = Kind::none;
        NSRange range;
        std::string replacement;
    };

    const std::string& text() const noexcept { return text_; }
    // Sets the text with the caret at its end.
    void setText(std::string text);
    // The caret as a UTF-8 byte offset.
    std::size_t caret() const noexcept { return caret_; }
    // The caret as an empty UTF-16 range.
    NSRange selectedRange() const noexcept;
    // False (unchanged) when the offset lies past the end or inside a character.
    bool setSelectedRange(NSRange range);

    // What the key asks for. Keys with Control or Command held type nothing; the keyboard
    // kind filters typed text; `multiline` makes the return key type a line break.
    Edit editFor(const UIKey& key, UIKeyboardType keyboard, bool multiline);
    // Applies an accepted replacement: the caret goes behind the inserted text. False when
    // the range no longer fits.
    bool apply(const Edit& edit);

private:
    std::string text_;
    std::size_t caret_ = 0;
};

namespace platform {

// Shows `accessory` (a toolbar above the on-screen keyboard) along the bottom of the
// input's window while the input edits, and removes it again; nothing without one.
void showInputAccessory(UIView& input, const std::shared_ptr<UIView>& accessory);
void hideInputAccessory(const std::shared_ptr<UIView>& accessory);

} // namespace platform
