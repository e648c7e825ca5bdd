/*
 * Writes the bytes unchanged and flushes, so text leaves the buffer immediately.
 */
#include "platform/foundation/Console.hpp"

#include <cstdio>

namespace platform {

void writeToConsole(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace platform
