#pragma once

#include "platform/uikit/NSCoder.hpp"

#include <optional>
#include <string>

// Reading the kit's archived values. Main thread.
namespace vlkit {

// A colour into `out`; false for another kind.
inline bool archivedColor(const NSCoderValue& value, std::optional<UIColor>& out) {
    const UIColor* color = platform::archivedValue<UIColor>(value);
    if (!color) return false;
    out = *color;
    return true;
}

inline bool archivedColor(const NSCoderValue& value, UIColor& out) {
    const UIColor* color = platform::archivedValue<UIColor>(value);
    if (!color) return false;
    out = *color;
    return true;
}

// A text into `out`; false for another kind.
inline bool archivedText(const NSCoderValue& value, std::string& out) {
    const std::string* text = platform::archivedValue<std::string>(value);
    if (!text) return false;
    out = *text;
    return true;
}

} // namespace vlkit
