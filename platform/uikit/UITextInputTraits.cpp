/*
 * Decides whether a text may enter an input by testing its bytes one by one against what the
 * keyboard kind allows. A single refused byte refuses the whole text, and an empty text passes.
 */
#include "platform/uikit/UITextInputTraits.hpp"

#include <cctype>
#include <string_view>

namespace platform {

namespace {

bool isDigit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
bool isPrintableAscii(unsigned char c) noexcept { return c >= 0x20 && c < 0x7F; }

bool acceptsByte(UIKeyboardType type, unsigned char c) noexcept {
    switch (type) {
    case UIKeyboardType::numberPad:
    case UIKeyboardType::asciiCapableNumberPad: return isDigit(c);
    case UIKeyboardType::decimalPad: return isDigit(c) || c == '.' || c == ',';
    case UIKeyboardType::phonePad: return isDigit(c) || std::string_view("+*#,;()- ").find(static_cast<char>(c)) != std::string_view::npos;
    // The ASCII test comes first because std::ispunct depends on the locale and could accept
    // higher bytes.
    case UIKeyboardType::numbersAndPunctuation: return isDigit(c) || (isPrintableAscii(c) && std::ispunct(c)) || c == ' ';
    case UIKeyboardType::asciiCapable:
    case UIKeyboardType::URL:
    case UIKeyboardType::emailAddress:
    case UIKeyboardType::twitter:
    case UIKeyboardType::webSearch: return isPrintableAscii(c);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so "é" passes here but not for
    // asciiCapable.
    case UIKeyboardType::namePhonePad: return isPrintableAscii(c) || c >= 0x80;
    case UIKeyboardType::defaultType: return c >= 0x20 || c == '\n' || c == '\t';
    }
    // Reached for a value that matches no enumerator, such as one cast from an integer.
    return false;
}

} // namespace

bool keyboardAccepts(UIKeyboardType type, std::string_view text) noexcept {
    for (char c : text)
        if (!acceptsByte(type, static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace platform
