#pragma once

#include <string_view>

// The kind of keyboard a text input asks for, with the platform's raw values. On the
// desktop a kind is an input filter: typed or pasted text the kind's keyboard could not
// produce is not taken.
enum class UIKeyboardType : int {
    defaultType = 0,
    asciiCapable = 1,
    numbersAndPunctuation = 2,
    URL = 3,
    numberPad = 4,
    phonePad = 5,
    namePhonePad = 6,
    emailAddress = 7,
    decimalPad = 8,
    twitter = 9,
    webSearch = 10,
    asciiCapableNumberPad = 11,
};

// The title of the return key, with the platform's raw values.
enum class UIReturnKeyType : int { defaultType = 0, go = 1, google = 2, join = 3, next = 4, route = 5, search = 6, send = 7, yahoo = 8, done = 9 };
enum class UITextAutocapitalizationType : int { none = 0, words = 1, sentences = 2, allCharacters = 3 };
enum class UITextAutocorrectionType : int { defaultType = 0, no = 1, yes = 2 };
enum class UITextSpellCheckingType : int { defaultType = 0, no = 1, yes = 2 };
enum class UIKeyboardAppearance : int { defaultAppearance = 0, dark = 1, light = 2 };

// What a text input tells the keyboard. Plain value.
struct UITextInputTraits {
    UIKeyboardType keyboardType = UIKeyboardType::defaultType;
    UIReturnKeyType returnKeyType = UIReturnKeyType::defaultType;
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationType::sentences;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionType::defaultType;
    UITextSpellCheckingType spellCheckingType = UITextSpellCheckingType::defaultType;
    UIKeyboardAppearance keyboardAppearance = UIKeyboardAppearance::defaultAppearance;
};

namespace platform {

// Whether a keyboard of the kind can type every character of `text` (UTF-8). Any thread.
bool keyboardAccepts(UIKeyboardType type, std::string_view text) noexcept;

} // namespace platform
