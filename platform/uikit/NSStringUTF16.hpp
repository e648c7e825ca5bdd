#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A range of UTF-16 code units, as text inputs report their edits. Plain value.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const noexcept { return location + length; }
    bool operator==(const NSRange&) const = default;
};

// Conversions between the UTF-8 text the view layer keeps and the UTF-16 offsets and
// ranges of the text-input interfaces. A UTF-16 offset that falls between the two
// halves of a surrogate pair splits a character and has no UTF-8 offset. Malformed
// UTF-8 bytes count as one character each. Any thread.
namespace platform {

// The number of UTF-16 code units of the text.
std::size_t utf16Length(std::string_view text) noexcept;

// The UTF-8 byte offset of a UTF-16 offset; none past the end or inside a character.
std::optional<std::size_t> utf8Offset(std::string_view text, std::size_t utf16Offset) noexcept;

// The UTF-16 offset of a UTF-8 byte offset that starts a character (or is the end).
std::size_t utf16Offset(std::string_view text, std::size_t utf8Offset) noexcept;

// The text with the range replaced; none when the range does not fit the text or
// splits a character.
std::optional<std::string> replacingCharacters(std::string_view text, NSRange range, std::string_view replacement);

// The byte length of the character that starts at `offset` (1 for a malformed byte, 0 at the end).
std::size_t utf8CharacterLength(std::string_view text, std::size_t offset) noexcept;

// The byte offset of the start of the character that ends at `offset` (0 at the start).
std::size_t utf8PreviousCharacter(std::string_view text, std::size_t offset) noexcept;

} // namespace platform
