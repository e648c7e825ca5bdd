#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Modifier keys held with a key press, as a bit mask with the platform's raw values.
enum UIKeyModifierFlags : unsigned {
    UIKeyModifierAlphaShift = 1u << 16,
    UIKeyModifierShift = 1u << 17,
    UIKeyModifierControl = 1u << 18,
    UIKeyModifierAlternate = 1u << 19,
    UIKeyModifierCommand = 1u << 20,
};

// A key of a hardware keyboard: the key's code (an X keysym), the text it types with
// and without modifiers, and the modifiers held. Plain value.
struct UIKey {
    std::uint32_t keyCode = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    unsigned modifierFlags = 0;
};

// One key going down or up. Plain value; main thread.
struct UIPress {
    enum class Phase : int { began = 0, changed = 1, stationary = 2, ended = 3, cancelled = 4 };
    Phase phase = Phase::began;
    UIKey key;
};

using UIPressSet = std::vector<UIPress>;
