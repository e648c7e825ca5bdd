#pragma once

#include "platform/foundation/TextDescription.hpp"

#include <string>
#include <string_view>

// Plain console output of the program, apart from the system log: `print` writes
// the items' standard descriptions joined by blanks and a line end to standard
// output in one piece. Any thread except the render thread.

namespace platform {

// Writes text as it is.
void writeToConsole(std::string_view text);

template <class... Items>
void print(const Items&... items) {
    std::string text;
    bool first = true;
    auto append = [&](const auto& item) {
        if (!first) text += ' ';
        first = false;
        text += describe(item);
    };
    (append(items), ...);
    (void)append;
    text += '\n';
    writeToConsole(text);
}

} // namespace platform
