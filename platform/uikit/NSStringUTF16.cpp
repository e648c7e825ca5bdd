/*
 * Translates between UTF-8 byte offsets and UTF-16 units by walking the text one character at a
 * time. `utf8CharacterLength` is the step the other functions share, so they agree on where
 * characters start even in malformed text. No index is kept, so each conversion scans from the
 * start of the text it is given.
 */
#include "platform/uikit/NSStringUTF16.hpp"

#include <algorithm>

namespace platform {

namespace {

bool isContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces, 1 for a byte that cannot lead.
std::size_t announcedLength(unsigned char lead) noexcept {
    // The high bits of the lead byte give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3
    // and 11110xxx is 4.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace

std::size_t utf8CharacterLength(std::string_view text, std::size_t offset) noexcept {
    if (offset >= text.size()) return 0;
    const std::size_t n = announcedLength(static_cast<unsigned char>(text[offset]));
    // A sequence cut off by the end counts as one byte, so callers neither read past the text nor
    // stop advancing.
    if (offset + n > text.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if (!isContinuation(static_cast<unsigned char>(text[offset + i]))) return 1;
    return n;
}

std::size_t utf8PreviousCharacter(std::string_view text, std::size_t offset) noexcept {
    if (offset == 0) return 0;
    if (offset > text.size()) offset = text.size();
    // Walk back over at most three continuation bytes to a lead that spans exactly to `offset`.
    for (std::size_t back = 1; back <= 4 && back <= offset; ++back) {
        const std::size_t start = offset - back;
        if (!isContinuation(static_cast<unsigned char>(text[start])) && utf8CharacterLength(text, start) == back)
            return start;
    }
    // No lead fits, so the byte before is malformed and counts as a character by itself, as in the
    // forward walk.
    return offset - 1;
}

std::size_t utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8CharacterLength(text, i);
        // Only four-byte characters lie above U+FFFF and need a surrogate pair: U+1F600 adds 2
        // units, a two-byte "é" adds 1.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

std::optional<std::size_t> utf8Offset(std::string_view text, std::size_t utf16Offset) noexcept {
    std::size_t units = 0;
    std::size_t i = 0;
    // Stops at the first boundary at or past the target. Offset 1 in a text of just U+1F600
    // overshoots to 2 and is rejected below.
    while (units < utf16Offset) {
        if (i >= text.size()) return std::nullopt;
        const std::size_t n = utf8CharacterLength(text, i);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    if (units != utf16Offset) return std::nullopt;  // between the halves of a surrogate pair
    return i;
}

std::size_t utf16Offset(std::string_view text, std::size_t utf8Offset) noexcept {
    return utf16Length(text.substr(0, std::min(utf8Offset, text.size())));
}

std::optional<std::string> replacingCharacters(std::string_view text, NSRange range, std::string_view replacement) {
    const auto start = utf8Offset(text, range.location);
    if (!start) return std::nullopt;
    // The end is measured from `*start`, so it is relative. For "a", U+1F600, "b" and the range
    // {1, 2}, start is 1 and end is 4, and the tail resumes at byte 5.
    const auto end = utf8Offset(text.substr(*start), range.length);
    if (!end) return std::nullopt;
    std::string result(text.substr(0, *start));
    result += replacement;
    result += text.substr(*start + *end);
    return result;
}

} // namespace platform
